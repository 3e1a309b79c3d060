// The staging folder's primitives on Windows: folders made with a DACL for this user alone and
// held open without delete sharing (nobody can remove or rename them meanwhile), what they
// hold listed, opened and removed by name, and owners read from the security descriptor.
#include <string>

#include "platform/link_seam.h"
#include "platform/platform_win32.h"
// After windows.h, which they build on.
#include <sddl.h>

namespace os {
namespace {

// The facts of the file or folder open as handle.
EntryFacts FactsOf(HANDLE handle) {
    EntryFacts facts;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return facts;
    facts.exists = true;
    facts.link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.folder = !facts.link && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.ordinary = !facts.link && !facts.folder && GetFileType(handle) == FILE_TYPE_DISK;
    facts.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    facts.links = info.nNumberOfLinks;
    facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.owner = OwnerOf(handle);
    facts.ours = !facts.owner.empty() && facts.owner == ThisUser();
    return facts;
}

std::wstring Inside(const HeldFolder& folder, std::string_view name) { return Wide(NativeNameIn(folder.path, name)); }

}  // namespace

std::string NativeFolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return ".";
    if (slash + 1 == path.size() || slash == 0 || path[slash - 1] == ':') return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::string NativeNameIn(const std::string& dir, std::string_view name) {
    const bool ends = dir.empty() || dir.back() == '\\' || dir.back() == '/' || dir.back() == ':';
    return (ends ? dir : dir + "\\") + std::string(name);
}

Making MakePrivateFolder(const std::string& dir, const std::string& name, HeldFolder& folder, std::uint16_t& error,
                         std::string& reason) {
    const std::string path = NativeNameIn(dir, name);
    // This user alone (and the system) may enter it.
    const std::string user = ThisUser();
    const std::wstring dacl = L"D:P(A;OICI;FA;;;SY)" + (user.empty() ? L"" : L"(A;OICI;FA;;;" + Wide(user) + L")");
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(dacl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        attributes.lpSecurityDescriptor = descriptor;
    }
    BOOL created = CreateDirectoryW(Wide(path).c_str(), &attributes);
    DWORD code = GetLastError();
    if (descriptor != nullptr) LocalFree(descriptor);
    if (!created) {
        if (code == ERROR_ALREADY_EXISTS) return Making::Taken;
        error = FailedWith(reason, code);
        return Making::Failed;
    }
    HANDLE held = CreateFileW(Wide(path).c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | READ_CONTROL, kShareNoDelete,
                              nullptr, OPEN_EXISTING, kAsItIs, nullptr);
    if (held == INVALID_HANDLE_VALUE) return Making::Taken;  // taken away at once: another name
    folder.handle = reinterpret_cast<std::intptr_t>(held);
    folder.path = path;
    folder.name = name;
    if (!StillLeadsTo(path, folder.handle, true)) {
        ReleaseFolder(folder);
        return Making::Taken;
    }
    return Making::Made;
}

std::uint16_t NameForProgram(const HeldFolder& folder, std::string_view dosFolder, std::string_view inside,
                             std::string& name, std::string&) {
    // The folder, held open without delete sharing, keeps its name while glimlist writes in it.
    name = std::string(dosFolder) + folder.name + "\\" + std::string(inside);
    return 0;
}

bool ProgramNameHoldsFolder() { return true; }

std::uint16_t CreatePrivateFile(const HeldFolder& folder, std::string_view inside, std::string& reason) {
    // The folder's DACL, for this user alone, is the new file's.
    HANDLE file = CreateFileW(Inside(folder, inside).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FailedWith(reason, GetLastError());
    CloseHandle(file);
    return 0;
}

std::vector<std::string> ListFolder(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(Wide(NativeNameIn(dir, "*")).c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(Oem(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

EntryFacts FactsOfEntry(const std::string& dir, std::string_view name) {
    HANDLE entry = CreateFileW(Wide(NativeNameIn(dir, name)).c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                               kShareWithAll, nullptr, OPEN_EXISTING, kAsItIs, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return {};
    EntryFacts facts = FactsOf(entry);
    CloseHandle(entry);
    return facts;
}

bool HoldFolder(const std::string& dir, std::string_view name, HeldFolder& folder, EntryFacts& facts, bool& inUse) {
    const std::string path = NativeNameIn(dir, name);
    // One in use by a refresh cannot be opened alone.
    HANDLE alone =
        CreateFileW(Wide(path).c_str(), DELETE | FILE_LIST_DIRECTORY, 0, nullptr, OPEN_EXISTING, kAsItIs, nullptr);
    inUse = alone == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
    if (alone == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION first;
    const bool known = GetFileInformationByHandle(alone, &first);
    CloseHandle(alone);
    // Held again as a refresh holds its own; what is held must be the folder looked at, not
    // another or a junction put at its name since.
    HANDLE held = CreateFileW(Wide(path).c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | READ_CONTROL, kShareNoDelete,
                              nullptr, OPEN_EXISTING, kAsItIs, nullptr);
    if (held == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION now;
    if (!known || !GetFileInformationByHandle(held, &now) || now.nFileIndexHigh != first.nFileIndexHigh ||
        now.nFileIndexLow != first.nFileIndexLow) {
        CloseHandle(held);
        return false;
    }
    facts = FactsOf(held);
    folder.handle = reinterpret_cast<std::intptr_t>(held);
    folder.path = path;
    folder.name = std::string(name);
    return true;
}

std::vector<std::pair<std::string, EntryFacts>> ListHeldFolder(const HeldFolder& folder) {
    std::vector<std::pair<std::string, EntryFacts>> entries;
    for (const std::string& name : ListFolder(folder.path)) entries.emplace_back(name, FactsOfEntry(folder.path, name));
    return entries;
}

void RemoveInFolder(const HeldFolder& folder, std::string_view name) { DeleteFileW(Inside(folder, name).c_str()); }

// Only once the folder is let go is it removed, by a call that takes away a junction put
// there meanwhile, never what the junction leads to.
void RemoveHeldFolder(HeldFolder& folder) {
    const bool same = folder.handle >= 0 && StillLeadsTo(folder.path, folder.handle, true);
    ReleaseFolder(folder);
    if (same) RemoveDirectoryW(Wide(folder.path).c_str());
}

std::uint16_t OpenInFolder(const HeldFolder& folder, std::string_view name, std::intptr_t& handle, EntryFacts& found,
                           std::string& reason) {
    found = {};
    HANDLE file = CreateFileW(Inside(folder, name).c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND ? 0 : FailedWith(reason, code);
    }
    handle = reinterpret_cast<std::intptr_t>(file);
    found = FactsOf(file);
    return 0;
}

std::uint16_t ReadAt(std::intptr_t handle, std::uint64_t offset, std::string& bytes, std::string& reason) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(HandleOf(handle), bytes.data(), ChunkOf(bytes.size()), &got, &at)) {
        return FailedWith(reason, GetLastError());
    }
    bytes.resize(got);
    return 0;
}

}  // namespace os
