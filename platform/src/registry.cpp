/*
 * Keeps an in-memory registry behind the Win32 A-style registry calls: one Store, guarded by one
 * mutex, holds the current-user and local-machine trees of Nodes and maps numeric handle ids to
 * Handles that share ownership of their node. Apart from RegCloseKey, the API calls lock the store
 * and turn the HKEY into a node through Resolve, which rejects unknown, deleted or underprivileged
 * handles; they then walk or extend the path and copy results into caller-sized buffers. The
 * functions in namespace platform inject one-shot open or create failures, limit
 * HKEY_LOCAL_MACHINE to a standard user's rights, reset or count handles, and swap whole trees
 * with the text form.
 */
#include "platform/registry.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/cp932.h"
#include "ascii_fold.h"
#include "registry_store.h"

namespace platform::reg {

// Every subkey and value lookup goes through this fold, so "Software" and "SOFTWARE" reach the
// same entry while the stored name keeps the spelling it was created with.
std::string FoldName(const std::string& name) { return detail::FoldAsciiUpper(name); }

// A null or empty path gives zero parts and true, which callers treat as the base key itself. A
// trailing '\' is accepted: "A\B\" gives {A, B}. Stepping by cp932::CharLen keeps a 0x5C trail
// byte inside its character.
bool SplitKeyPath(const char* path, std::vector<std::string>& parts) {
    parts.clear();
    if (!path || !*path) return true;
    const char* end = path;
    while (*end) ++end;
    std::string current;
    for (const char* p = path; p < end;) {
        size_t len = cp932::CharLen(p, end);
        if (len == 1 && *p == '\\') {
            if (current.empty()) return false;
            parts.push_back(current);
            current.clear();
        } else {
            current.append(p, len);
        }
        p += len;
    }
    if (!current.empty()) parts.push_back(current);
    return true;
}

// The pointer is owned by the subkeys map and stays valid only while that entry is not replaced or
// erased.
Node* Node::Find(const std::string& child) const {
    auto it = subkeys.find(FoldName(child));
    return it == subkeys.end() ? nullptr : it->second.get();
}

// An existing entry with the same folded name is replaced, dropping its subtree, so the callers
// here look the name up first. Handles still holding the old node keep it alive.
Node* Node::Add(const std::string& child, bool isVolatile) {
    auto node = std::make_shared<Node>();
    node->name = child;
    node->isVolatile = isVolatile;
    Node* raw = node.get();
    subkeys[FoldName(child)] = std::move(node);
    return raw;
}

// Linear scan that folds every stored name. The returned pointer points into the values vector, so
// a later push_back in SetValue can invalidate it.
Value* Node::FindValue(const std::string& valueName) {
    std::string folded = FoldName(valueName);
    for (auto& v : values)
        if (FoldName(v.name) == folded) return &v;
    return nullptr;
}

// Rewriting an existing value keeps its position and its original name spelling. Only new names
// are appended, which fixes the index order RegEnumValueA reports.
void Node::SetValue(const std::string& valueName, DWORD type, std::string data) {
    if (Value* v = FindValue(valueName)) {
        v->type = type;
        v->data = std::move(data);
    } else {
        values.push_back(Value{valueName, type, std::move(data)});
    }
}

}  // namespace platform::reg

namespace {

using platform::reg::Node;
using platform::reg::Value;

// node keeps the key alive after RegDeleteKeyA or RegistryFromText detaches it, so Resolve can
// still read its deleted flag. access is the rights granted at open time, and machine is inherited
// by handles opened from this one.
struct Handle {
    std::shared_ptr<Node> node;
    REGSAM access;
    bool machine;  // below HKEY_LOCAL_MACHINE
};

struct Store {
    std::mutex mutex;
    std::shared_ptr<Node> currentUser = std::make_shared<Node>();
    std::shared_ptr<Node> localMachine = std::make_shared<Node>();
    std::map<ULONG_PTR, Handle> handles;
    // Ids advance by 4 and are never reused, even across RegistryReset. A closed or reset id
    // therefore fails with ERROR_INVALID_HANDLE rather than reaching a newer key.
    ULONG_PTR nextHandle = 0x1000;
    LONG failOpen = ERROR_SUCCESS;
    LONG failCreate = ERROR_SUCCESS;
    bool standardUser = false;
};

// What a standard user may ask for under HKEY_LOCAL_MACHINE: reading and being told of changes.
constexpr REGSAM kStandardUserMachineAccess = KEY_READ | KEY_NOTIFY;

// HKEY_CURRENT_USER, handles opened below it and unknown ids all give false.
bool UnderMachine(const Store& s, HKEY key) {
    if (key == HKEY_LOCAL_MACHINE) return true;
    auto it = s.handles.find(reinterpret_cast<ULONG_PTR>(key));
    return it != s.handles.end() && it->second.machine;
}

// Whether the caller may open a key below base with these rights.
bool Permitted(const Store& s, HKEY base, REGSAM access) {
    // With standardUser set, KEY_READ below HKEY_LOCAL_MACHINE passes, but KEY_ALL_ACCESS fails
    // because it carries write bits outside the mask. Without standardUser, every request passes.
    return !s.standardUser || !UnderMachine(s, base) || (access & ~kStandardUserMachineAccess) == 0;
}

// Function-local static: built on first use, with initialisation the language makes thread-safe.
// It lives for the whole process, and RegistryReset only clears its contents.
Store& TheStore() {
    static Store store;
    return store;
}

// Resolves a handle under the lock; nullptr with rc set when it names nothing usable.
std::shared_ptr<Node> Resolve(Store& s, HKEY key, REGSAM need, LONG& rc) {
    std::shared_ptr<Node> node;
    // The two predefined roots count as holding every right. For them, the standard-user limit is
    // applied by the second test below, while opened handles carry the rights Permitted allowed at
    // open time.
    REGSAM access = KEY_ALL_ACCESS;
    if (key == HKEY_CURRENT_USER) {
        node = s.currentUser;
    } else if (key == HKEY_LOCAL_MACHINE) {
        node = s.localMachine;
    } else {
        auto it = s.handles.find(reinterpret_cast<ULONG_PTR>(key));
        if (it == s.handles.end()) {
            rc = ERROR_INVALID_HANDLE;
            return nullptr;
        }
        node = it->second.node;
        access = it->second.access;
    }
    // A handle whose node was removed by RegDeleteKeyA or orphaned by RegistryFromText fails here
    // instead of reading a detached tree.
    if (node->deleted) {
        rc = ERROR_KEY_DELETED;
        return nullptr;
    }
    // With need 0, as StartOpen and RegDeleteKeyA pass, the rights test always succeeds, so only
    // existence and the deleted flag matter.
    if ((access & need) != need ||
        (s.standardUser && key == HKEY_LOCAL_MACHINE && (need & ~kStandardUserMachineAccess) != 0)) {
        rc = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    rc = ERROR_SUCCESS;
    return node;
}

HKEY NewHandle(Store& s, HKEY base, std::shared_ptr<Node> node, REGSAM access) {
    ULONG_PTR id = s.nextHandle;
    s.nextHandle += 4;
    // machine comes from the base, so a handle opened from an HKEY_LOCAL_MACHINE handle stays
    // under the standard-user limit.
    s.handles[id] = Handle{std::move(node), access, UnderMachine(s, base)};
    return reinterpret_cast<HKEY>(id);
}

// The shared_ptr that owns a node found by walking from base.
std::shared_ptr<Node> Walk(const std::shared_ptr<Node>& base, const std::vector<std::string>& parts, size_t count) {
    // count 0 returns base unchanged. A missing component turns node into nullptr and ends the
    // loop; RegDeleteKeyA passes size()-1 to reach the parent.
    std::shared_ptr<Node> node = base;
    for (size_t i = 0; i < count && node; ++i) {
        auto it = node->subkeys.find(platform::reg::FoldName(parts[i]));
        node = it == node->subkeys.end() ? nullptr : it->second;
    }
    return node;
}

// Size query: with data null and cbData set, only the size is reported. Example: a 6-byte value
// into a 4-byte buffer sets *cbData to 6 and returns ERROR_MORE_DATA with nothing copied. With
// both null, it succeeds and writes nothing.
LONG CopyOut(const std::string& bytes, LPBYTE data, LPDWORD cbData) {
    if (data && !cbData) return ERROR_INVALID_PARAMETER;
    if (!cbData) return ERROR_SUCCESS;
    DWORD size = static_cast<DWORD>(bytes.size());
    if (data) {
        if (*cbData < size) {
            *cbData = size;
            return ERROR_MORE_DATA;
        }
        std::copy(bytes.begin(), bytes.end(), data);
    }
    *cbData = size;
    return ERROR_SUCCESS;
}

// *cch counts characters and must leave room for the terminator; on success it drops that
// terminator from the count. Example: "Run" with *cch 3 returns ERROR_MORE_DATA and leaves *cch at
// 3; with 4 it copies "Run\0" and sets *cch to 3.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD cch) {
    if (!buffer || !cch) return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *cch) return ERROR_MORE_DATA;
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = '\0';
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The common start of an open and a create: a pending injected failure, the base key, the split path.
LONG StartOpen(Store& s, LONG& injected, HKEY hKey, LPCSTR lpSubKey, std::shared_ptr<Node>& base,
               std::vector<std::string>& parts) {
    // The injected error is consumed before the handle is checked, so even an invalid hKey reports
    // it, and the next call proceeds normally.
    if (injected != ERROR_SUCCESS) {
        LONG rc = injected;
        injected = ERROR_SUCCESS;
        return rc;
    }
    LONG rc;
    // No rights are needed on the base here; the caller checks the requested rights with Permitted
    // afterwards.
    base = Resolve(s, hKey, 0, rc);
    if (!base) return rc;
    return platform::reg::SplitKeyPath(lpSubKey, parts) ? ERROR_SUCCESS : ERROR_BAD_PATHNAME;
}

}  // namespace

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    // *phkResult is cleared first so every failure path leaves it null.
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::shared_ptr<Node> node;
    std::vector<std::string> parts;
    LONG rc = StartOpen(s, s.failOpen, hKey, lpSubKey, node, parts);
    if (rc != ERROR_SUCCESS) return rc;
    // With an empty subkey there are no parts, so the result is a second handle to the base node
    // itself.
    node = Walk(node, parts, parts.size());
    if (!node) return ERROR_FILE_NOT_FOUND;
    // Existence is checked before rights, so a missing key below HKEY_LOCAL_MACHINE reports
    // ERROR_FILE_NOT_FOUND even for a standard user.
    if (!Permitted(s, hKey, samDesired)) return ERROR_ACCESS_DENIED;
    *phkResult = NewHandle(s, hKey, std::move(node), samDesired);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD dwOptions, REGSAM samDesired,
                     LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::shared_ptr<Node> node;
    std::vector<std::string> parts;
    LONG rc = StartOpen(s, s.failCreate, hKey, lpSubKey, node, parts);
    if (rc != ERROR_SUCCESS) return rc;
    // Creating a key is writing to its parent, whatever rights are asked for the new handle.
    if (!Permitted(s, hKey, samDesired | KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    // The disposition becomes REG_CREATED_NEW_KEY when any component is missing. Example: with A
    // present and B absent, "A\B" creates B and reports it as created. An empty path opens the
    // base and reports it as existing.
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    for (const std::string& part : parts) {
        auto it = node->subkeys.find(platform::reg::FoldName(part));
        if (it == node->subkeys.end()) {
            // Only newly made components take the volatile flag; existing ones keep theirs. Add
            // returns a raw pointer, so the map is searched again to get the owning shared_ptr.
            node->Add(part, (dwOptions & REG_OPTION_VOLATILE) != 0);
            it = node->subkeys.find(platform::reg::FoldName(part));
            disposition = REG_CREATED_NEW_KEY;
        }
        node = it->second;
    }
    *phkResult = NewHandle(s, hKey, std::move(node), samDesired);
    if (lpdwDisposition) *lpdwDisposition = disposition;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
    // The roots are not in the handle map, so closing them always succeeds. Closing an id twice
    // returns ERROR_INVALID_HANDLE.
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.handles.erase(reinterpret_cast<ULONG_PTR>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    LONG rc;
    std::shared_ptr<Node> node = Resolve(s, hKey, KEY_QUERY_VALUE, rc);
    if (!node) return rc;
    // A null name maps to "", the default value that the text form writes as '@'.
    const Value* v = node->FindValue(lpValueName ? lpValueName : "");
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = v->type;
    return CopyOut(v->data, lpData, lpcbData);
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    // Null data with a zero size is allowed and stores an empty value.
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    LONG rc;
    std::shared_ptr<Node> node = Resolve(s, hKey, KEY_SET_VALUE, rc);
    if (!node) return rc;
    std::string bytes(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    node->SetValue(lpValueName ? lpValueName : "", dwType, std::move(bytes));
    return ERROR_SUCCESS;
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    LONG rc;
    std::shared_ptr<Node> node = Resolve(s, hKey, KEY_SET_VALUE, rc);
    if (!node) return rc;
    std::string folded = platform::reg::FoldName(lpValueName ? lpValueName : "");
    // SetValue keeps folded names unique, so at most one entry can match.
    for (auto it = node->values.begin(); it != node->values.end(); ++it) {
        if (platform::reg::FoldName(it->name) == folded) {
            node->values.erase(it);
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey || !*lpSubKey) return ERROR_INVALID_PARAMETER;
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    LONG rc;
    std::shared_ptr<Node> base = Resolve(s, hKey, 0, rc);
    if (!base) return rc;
    std::vector<std::string> parts;
    if (!platform::reg::SplitKeyPath(lpSubKey, parts) || parts.empty()) return ERROR_BAD_PATHNAME;
    std::shared_ptr<Node> parent = Walk(base, parts, parts.size() - 1);
    if (!parent) return ERROR_FILE_NOT_FOUND;
    auto it = parent->subkeys.find(platform::reg::FoldName(parts.back()));
    if (it == parent->subkeys.end()) return ERROR_FILE_NOT_FOUND;
    // A key that still has subkeys is refused, so each deletion removes a single leaf node.
    if (!it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
    // Setting the flag before erasing makes handles that still hold this node fail in Resolve with
    // ERROR_KEY_DELETED.
    it->second->deleted = true;
    parent->subkeys.erase(it);
    return ERROR_SUCCESS;
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                   LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    LONG rc;
    std::shared_ptr<Node> node = Resolve(s, hKey, KEY_ENUMERATE_SUB_KEYS, rc);
    if (!node) return rc;
    // Indexes follow the map's order of folded names, so enumeration is sorted by the upper-cased
    // name, not by creation order; std::advance walks linearly to the index.
    if (dwIndex >= node->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = node->subkeys.begin();
    std::advance(it, dwIndex);
    rc = CopyName(it->second->name, lpName, lpcchName);
    if (rc != ERROR_SUCCESS) return rc;
    // Keys carry no class and no write time here.
    if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = '\0';
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                   LPBYTE lpData, LPDWORD lpcbData) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    LONG rc;
    std::shared_ptr<Node> node = Resolve(s, hKey, KEY_QUERY_VALUE, rc);
    if (!node) return rc;
    // Values are indexed in order of first write, as SetValue appends them.
    if (dwIndex >= node->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = node->values[dwIndex];
    rc = CopyName(v.name, lpValueName, lpcchValueName);
    if (rc != ERROR_SUCCESS) return rc;
    if (lpType) *lpType = v.type;
    return CopyOut(v.data, lpData, lpcbData);
}

namespace platform {

void RegistryFailNextOpen(LONG error) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The error stays pending until the next open consumes it; passing ERROR_SUCCESS cancels it.
    s.failOpen = error;
}

void RegistryFailNextCreate(LONG error) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.failCreate = error;
}

void RegistryReset() {
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Both roots are replaced. Dropped handles later fail with ERROR_INVALID_HANDLE, and their
    // nodes are not marked deleted.
    s.currentUser = std::make_shared<Node>();
    s.localMachine = std::make_shared<Node>();
    s.handles.clear();
    s.failOpen = ERROR_SUCCESS;
    s.failCreate = ERROR_SUCCESS;
    s.standardUser = false;
}

void RegistrySetStandardUser(bool standardUser) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.standardUser = standardUser;
}

size_t RegistryOpenKeyCount() {
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Counts open handles. The predefined roots are never counted, so zero means every opened key
    // was closed.
    return s.handles.size();
}

bool RegistryToText(std::string& out) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    return reg::WriteText(*s.currentUser, *s.localMachine, out);
}

bool RegistryFromText(const std::string& text) {
    // The text is parsed into fresh trees before the lock is taken, so malformed text returns
    // false and leaves the store as it was.
    auto currentUser = std::make_shared<Node>();
    auto localMachine = std::make_shared<Node>();
    if (!reg::ParseText(text, *currentUser, *localMachine)) return false;
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Open handles keep the old keys, which now belong to no hive.
    for (auto& [id, handle] : s.handles) handle.node->deleted = true;
    s.currentUser = std::move(currentUser);
    s.localMachine = std::move(localMachine);
    return true;
}

}  // namespace platform
