// Fuzz target: the version-information functions on any file. The first byte chooses whether the rest is the
// whole file or the body of a section named as the version's inside a well-formed image, so that the resource
// parser is reached as often as the image walk.
#include <elf.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/version.h"

namespace {

std::vector<uint8_t> WrapInImage(const uint8_t* body, size_t size) {
    static const char names[] = "\0.shstrtab\0.pinlore_version";
    Elf64_Ehdr h{};
    std::memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = ELFCLASS64;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_type = ET_DYN;
    h.e_machine = EM_X86_64;
    h.e_version = EV_CURRENT;
    h.e_ehsize = sizeof h;
    h.e_shentsize = sizeof(Elf64_Shdr);
    h.e_shnum = 3;
    h.e_shstrndx = 1;
    const size_t namesAt = sizeof h, bodyAt = namesAt + sizeof names, tableAt = bodyAt + size;
    h.e_shoff = tableAt;
    Elf64_Shdr table[3]{};
    table[1].sh_name = 1;
    table[1].sh_type = SHT_STRTAB;
    table[1].sh_offset = namesAt;
    table[1].sh_size = sizeof names;
    table[2].sh_name = 11;
    table[2].sh_type = SHT_PROGBITS;
    table[2].sh_offset = bodyAt;
    table[2].sh_size = size;
    std::vector<uint8_t> image(tableAt + sizeof table);
    std::memcpy(image.data(), &h, sizeof h);
    std::memcpy(image.data() + namesAt, names, sizeof names);
    if (size != 0) std::memcpy(image.data() + bodyAt, body, size);
    std::memcpy(image.data() + tableAt, table, sizeof table);
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<uint8_t> file =
        data[0] & 1 ? std::vector<uint8_t>(data + 1, data + size) : WrapInImage(data + 1, size - 1);
    static const std::string path = "/tmp/pinlore-fuzz-" + std::to_string(getpid()) + ".so";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    if (!file.empty()) std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    DWORD handle = 1;
    const DWORD blockSize = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (blockSize == 0) return 0;
    std::vector<uint8_t> block(blockSize);
    if (!GetFileVersionInfoA(path.c_str(), handle, blockSize, block.data())) return 0;
    static const char* const queries[] = {
        "\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\041104b0\\FileVersion",
        "\\StringFileInfo\\041104b0\\ProductName", "\\StringFileInfo\\041104b0\\Nothing", "\\StringFileInfo\\"};
    for (const char* q : queries) {
        LPVOID value = nullptr;
        UINT len = 0;
        // Every answer must lie inside the block it was read from.
        if (VerQueryValueA(block.data(), q, &value, &len) &&
            (static_cast<uint8_t*>(value) < block.data() || static_cast<uint8_t*>(value) + len > block.data() + block.size()))
            __builtin_trap();
    }
    return 0;
}
