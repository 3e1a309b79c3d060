// Names walked one folder at a time on Windows: each folder, junction and symbolic link on the
// way opened as itself (FILE_FLAG_OPEN_REPARSE_POINT) and held without FILE_SHARE_DELETE, so
// that none of them can be removed or renamed while the walk holds it; a link's target read
// from its reparse data, its owner from its security.
#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "platform/link_seam.h"
#include "platform/platform_win32.h"

namespace os {
namespace {

// The reparse data of a symbolic link or a junction, as the system hands it over.
struct ReparseData {
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteOffset;
    WORD substituteLength;
    WORD printOffset;
    WORD printLength;
};
constexpr DWORD kSymbolicLinkTag = 0xA000000C;
constexpr DWORD kJunctionTag = 0xA0000003;
constexpr ULONG kRelativeLink = 1;

// The name of the folder held open, as GetFinalPathNameByHandle gives it, without "\\?\".
std::wstring NameOfHeld(HANDLE folder) {
    std::wstring name(32768, L'\0');
    DWORD n = GetFinalPathNameByHandleW(folder, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (n == 0 || n >= name.size()) return {};
    name.resize(n);
    if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + name.substr(7);
    if (name.rfind(L"\\\\?\\", 0) == 0) return name.substr(4);
    return name;
}

// Where the link held open points, as written in it ("" when it is no link this walk knows).
std::string TargetOf(HANDLE link) {
    std::vector<char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(), static_cast<DWORD>(buffer.size()),
                         &got, nullptr) ||
        got < sizeof(ReparseData)) {
        return {};
    }
    ReparseData data;
    std::memcpy(&data, buffer.data(), sizeof data);
    std::size_t names = sizeof data;
    ULONG flags = 0;
    if (data.tag == kSymbolicLinkTag) {
        std::memcpy(&flags, buffer.data() + names, sizeof flags);
        names += sizeof flags;
    } else if (data.tag != kJunctionTag) {
        return {};
    }
    if (names + data.substituteOffset + data.substituteLength > got) return {};
    std::wstring target(data.substituteLength / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), buffer.data() + names + data.substituteOffset, data.substituteLength);
    if ((flags & kRelativeLink) == 0 && target.rfind(L"\\??\\UNC\\", 0) == 0) target = L"\\" + target.substr(7);
    if ((flags & kRelativeLink) == 0 && target.rfind(L"\\??\\", 0) == 0) target = target.substr(4);
    return Oem(target);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Opens the name as itself (a link or junction too, not followed), sharing as asked, and reads
// what it is; INVALID_HANDLE_VALUE with the system's error when it cannot. Access to its data
// (listing or traversing it, or reading it) is asked for first: a handle without any takes no
// part in sharing, and so would keep nobody from renaming or removing it. Where this user
// lacks that, or may not read its security (its owner is then unknown, and a link trusted by
// none), less is asked for.
HANDLE OpenAsItself(const std::wstring& path, DWORD share, BY_HANDLE_FILE_INFORMATION* info) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
    const DWORD asked[] = {FILE_READ_DATA | FILE_TRAVERSE | READ_CONTROL, FILE_READ_DATA | READ_CONTROL,
                           FILE_TRAVERSE | READ_CONTROL, FILE_TRAVERSE, 0};
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (DWORD access : asked) {
        handle =
            CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, flags, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) break;
    }
    if (handle == INVALID_HANDLE_VALUE) return handle;
    if (!GetFileInformationByHandle(handle, info)) {
        const DWORD code = GetLastError();
        CloseHandle(handle);
        SetLastError(code);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

}  // namespace

std::string OwnerOf(HANDLE handle, bool* isSystem) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return {};
    }
    if (owner == nullptr) {  // a descriptor that names no owner
        LocalFree(descriptor);
        return {};
    }
    std::string text;
    LPSTR sid = nullptr;
    if (ConvertSidToStringSidA(owner, &sid)) {
        text = sid;
        LocalFree(sid);
    }
    if (isSystem != nullptr) {
        *isSystem = IsWellKnownSid(owner, WinLocalSystemSid) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid);
    }
    LocalFree(descriptor);
    return text;
}

std::vector<std::string> NameParts(std::string_view path, std::string& root) {
    std::size_t start = 0;
    if (path.size() >= 2 && path[1] == ':') {
        start = path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // \\server\share\ is the root of a network name.
        start = 2;
        for (int separators = 0; start < path.size() && separators < 2; ++start) {
            if (IsSeparator(path[start])) ++separators;
        }
    } else if (!path.empty() && IsSeparator(path[0])) {
        start = 1;
    }
    root = std::string(path.substr(0, start));
    std::vector<std::string> parts;
    for (std::size_t at = start; at <= path.size();) {
        std::size_t end = at;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (end > at) parts.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

std::string JoinName(std::string_view folder, std::string_view part) {
    if (folder.empty()) return std::string(part);
    return std::string(folder) + (IsSeparator(folder.back()) ? "" : "\\") + std::string(part);
}

std::uint16_t OpenWalkStart(std::string_view root, std::intptr_t& folder, std::string& reason) {
    BY_HANDLE_FILE_INFORMATION info;
    HANDLE handle = OpenAsItself(Wide(root.empty() ? "." : root), FILE_SHARE_READ | FILE_SHARE_WRITE, &info);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = ReasonOfDosError(LastDosError());
        return LastDosError();
    }
    folder = reinterpret_cast<std::intptr_t>(handle);
    return 0;
}

std::uint16_t LookBeneath(std::intptr_t folder, std::string_view name, NameAt& found, std::string& reason) {
    found = {};
    const std::wstring path = NameOfHeld(reinterpret_cast<HANDLE>(folder)) + L"\\" + Wide(name);
    // Looked at first by its attributes, with no handle: a file is not kept from being replaced
    // by a look at it. Only a folder or link is then held, sharing no removal or renaming.
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return 0;
        reason = ReasonOfDosError(DosErrorOfCode(code));
        return DosErrorOfCode(code);
    }
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0) {
        found.kind = NameKind::Other;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION again;
    HANDLE handle = OpenAsItself(path, FILE_SHARE_READ | FILE_SHARE_WRITE, &again);
    if (handle == INVALID_HANDLE_VALUE) {
        const std::uint16_t error = LastDosError();
        reason = ReasonOfDosError(error);
        return error;
    }
    // What is held counts, whatever the attributes said a moment before.
    found.target = (again.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? TargetOf(handle) : std::string();
    if (!found.target.empty()) {
        found.kind = NameKind::Link;
        found.owner = OwnerOf(handle, &found.ownerIsSystem);
    } else if ((again.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        found.kind = NameKind::Folder;
    } else {
        found.kind = NameKind::Other;  // a file now, or a reparse point of the system's own kind
        CloseHandle(handle);
        return 0;
    }
    found.folder = reinterpret_cast<std::intptr_t>(handle);
    return 0;
}

std::string FolderOwner(std::intptr_t folder) { return OwnerOf(reinterpret_cast<HANDLE>(folder), nullptr); }

std::string ThisUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> user(size == 0 ? 1 : size);
    std::string text;
    LPSTR sid = nullptr;
    if (size != 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
        text = sid;
        LocalFree(sid);
    }
    CloseHandle(token);
    return text;
}

std::string NameBeneath(std::intptr_t, std::string_view, std::string_view walked) { return std::string(walked); }

std::uint16_t OpenFileBeneath(std::intptr_t folder, std::string_view part, std::intptr_t& file, std::string& reason) {
    const std::wstring path = NameOfHeld(reinterpret_cast<HANDLE>(folder)) + L"\\" + Wide(part);
    // Shared for reading only: nobody replaces, renames or writes it while it is held.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const std::uint16_t error = LastDosError();
        reason = ReasonOfDosError(error);
        return error;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        CloseHandle(handle);
        reason = "it is no ordinary file";
        return kAccessDenied;
    }
    file = reinterpret_cast<std::intptr_t>(handle);
    return 0;
}

std::string NameOfOpenFile(std::intptr_t, std::string_view walked) { return std::string(walked); }

void CloseFolder(std::intptr_t folder) {
    if (folder >= 0) CloseHandle(reinterpret_cast<HANDLE>(folder));
}

}  // namespace os
