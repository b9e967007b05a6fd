/*
 * Turns a code address into the names of its module and function. dladdr tells which loaded file
 * holds the address; that file's ELF function symbols are then parsed, sorted by start address and
 * searched. The parsed tables stay in a cache for the life of the process, so a second lookup in
 * the same module reads no file. When the search finds nothing, the exported symbol that dladdr
 * reported is used instead. On Windows both names are "?".
 */
#include "CallSites.h"

#if defined (_WIN32)

CallSite findCallSite (const void*) { return { "?", "?" }; }
std::string programModuleName() { return "?"; }

#else

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
struct FunctionSymbol
{
    std::uint64_t start = 0, size = 0;
    std::string name;
};

// The function symbols of one 64-bit ELF file, sorted by address: its symbol table when it was
// not stripped, else its dynamic symbols.
struct ModuleSymbols
{
    bool isExecutable = false; // addresses are absolute, not offsets from where it is loaded
    std::vector<FunctionSymbol> functions;
};

// Copies a record out instead of pointing into the file, since an offset need not be aligned for
// the type. The size test subtracts, so a huge offset cannot wrap around: in a 100-byte file, a
// 64-byte record at 40 is refused because 60 bytes remain.
template <typename Record>
bool readRecord (const std::vector<char>& file, std::uint64_t offset, Record& record)
{
    if (offset > file.size() || file.size() - offset < sizeof (Record))
        return false;

    std::memcpy (&record, file.data() + offset, sizeof (Record));
    return true;
}

// A file that cannot be opened reads as empty and fails the header test, so the caller gets an
// empty list, not an error.
ModuleSymbols readSymbols (const std::string& path)
{
    ModuleSymbols symbols;
    std::ifstream in (path, std::ios::binary);
    const std::vector<char> file { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    Elf64_Ehdr header {};

    if (! readRecord (file, 0, header) || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof (Elf64_Shdr))
        return symbols;

    symbols.isExecutable = header.e_type == ET_EXEC;
    std::vector<Elf64_Shdr> sections (header.e_shnum);

    for (size_t i = 0; i < sections.size(); ++i)
        if (! readRecord (file, header.e_shoff + i * sizeof (Elf64_Shdr), sections[i]))
            return symbols;

    // The full table comes first; the dynamic one is read only when the full one gave no function.
    for (const auto wanted : { SHT_SYMTAB, SHT_DYNSYM })
    {
        for (const auto& table : sections)
        {
            // A symbol table's sh_link is the index of the section that holds its names.
            if (table.sh_type != (Elf64_Word) wanted || table.sh_link >= sections.size())
                continue;

            const auto& names = sections[table.sh_link];

            for (std::uint64_t offset = table.sh_offset; offset + sizeof (Elf64_Sym) <= table.sh_offset + table.sh_size;
                 offset += sizeof (Elf64_Sym))
            {
                Elf64_Sym symbol {};

                // Imported functions have the value 0 here, as their code lies in another module.
                if (! readRecord (file, offset, symbol) || ELF64_ST_TYPE (symbol.st_info) != STT_FUNC || symbol.st_value == 0
                    || symbol.st_name >= names.sh_size || names.sh_offset + names.sh_size > file.size())
                    continue;

                const auto* name = file.data() + names.sh_offset + symbol.st_name;
                // The length is bounded by the end of the name section, in case the last name has
                // no terminator.
                symbols.functions.push_back ({ symbol.st_value, symbol.st_size,
                                               std::string (name, strnlen (name, names.sh_size - symbol.st_name)) });
            }
        }

        if (! symbols.functions.empty())
            break;
    }

    // functionAt's binary search relies on this order.
    std::sort (symbols.functions.begin(), symbols.functions.end(),
               [] (const auto& a, const auto& b) { return a.start < b.start; });
    return symbols;
}

// Names that are not mangled, such as C functions, fail to demangle and come back unchanged. The
// demangler allocates its result with malloc, hence std::free.
std::string demangle (const std::string& name)
{
    int status = 0;
    const std::unique_ptr<char, decltype (&std::free)> readable (abi::__cxa_demangle (name.c_str(), nullptr, nullptr, &status),
                                                                 &std::free);
    return status == 0 && readable != nullptr ? std::string (readable.get()) : name;
}

// Takes the last function that starts at or before the address, then checks that it reaches that
// far. With functions at 0x100 (size 0x20) and 0x200, 0x110 gives the first and 0x130, in the gap,
// gives an empty string. A symbol of size 0 counts as one byte long.
std::string functionAt (const ModuleSymbols& symbols, std::uint64_t address)
{
    const auto after = std::upper_bound (symbols.functions.begin(), symbols.functions.end(), address,
                                         [] (std::uint64_t a, const auto& function) { return a < function.start; });

    if (after == symbols.functions.begin())
        return {};

    const auto& function = *std::prev (after);
    return address < function.start + std::max<std::uint64_t> (function.size, 1) ? demangle (function.name) : std::string {};
}

// The returned reference outlives the lock: map entries do not move when others are added, and
// none is erased. Parsing under the lock keeps two threads from reading the same file twice.
const ModuleSymbols& symbolsOf (const std::string& path)
{
    static std::mutex mutex;
    static std::map<std::string, ModuleSymbols> modules;
    const std::lock_guard<std::mutex> lock (mutex);

    if (const auto found = modules.find (path); found != modules.end())
        return found->second;

    return modules.emplace (path, readSymbols (path)).first->second;
}
} // namespace

CallSite findCallSite (const void* returnAddress)
{
    const auto* site = static_cast<const char*> (returnAddress) - 1;
    Dl_info info {};

    if (returnAddress == nullptr || dladdr (site, &info) == 0 || info.dli_fname == nullptr)
        return { "?", "?" };

    // The program itself may come without a name.
    const std::string path = *info.dli_fname != '\0' ? info.dli_fname : "/proc/self/exe";
    const auto& symbols = symbolsOf (path);
    const auto address = reinterpret_cast<std::uintptr_t> (site);
    // Symbols of a position-independent module count from its load address: a site at
    // 0x7f0000001234 in a module loaded at 0x7f0000000000 is looked up as 0x1234.
    auto function = functionAt (symbols, symbols.isExecutable ? address : address - reinterpret_cast<std::uintptr_t> (info.dli_fbase));

    if (function.empty())
        function = info.dli_sname != nullptr ? demangle (info.dli_sname) : "?";

    // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole path is kept.
    return { path == "/proc/self/exe" ? programModuleName() : path.substr (path.find_last_of ('/') + 1), function };
}

std::string programModuleName() { return program_invocation_short_name; }

#endif
