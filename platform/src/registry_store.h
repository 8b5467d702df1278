// The registry's in-memory tree, shared by the API and the .reg reader and writer.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform::reg {

struct Value {
    std::string name;
    DWORD type;
    std::string data;
};

struct Node {
    std::string name;
    bool isVolatile = false;
    bool deleted = false;
    std::map<std::string, std::shared_ptr<Node>> subkeys;  // by FoldName
    std::vector<Value> values;                            // in order of first write

    Node* Find(const std::string& child) const;
    Node* Add(const std::string& child, bool isVolatile);
    Value* FindValue(const std::string& valueName);
    void SetValue(const std::string& valueName, DWORD type, std::string data);
};

// The name with its single-byte letters upper-cased: the key under which names compare.
std::string FoldName(const std::string& name);
// Splits on '\' outside double-byte characters; false for an empty component (a leading or doubled '\').
bool SplitKeyPath(const char* path, std::vector<std::string>& parts);

bool WriteText(const Node& currentUser, const Node& localMachine, std::string& out);
bool ParseText(const std::string& text, Node& currentUser, Node& localMachine);

}  // namespace platform::reg
