// The shown bulletin on Windows: its facts from its attributes, an open for writing let go at
// once for its access, and MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH
// from the staging folder over it. Its name is taken as it is: no link there is followed.
#include "platform/platform_win32.h"

namespace os {

EntryFacts FactsOfFile(const std::string& path) {
    EntryFacts facts;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return facts;
    facts.exists = true;
    facts.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.ordinary = !facts.folder;  // as far as the attributes tell: a device is refused by the replacing
    facts.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    facts.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return facts;
}

std::uint16_t LinkAt(const std::string&, LinkFacts& facts, std::string&) {
    facts = {};  // the replacing takes the name itself, never what a link there leads to
    return 0;
}

std::uint16_t MayWrite(const std::string& path, std::string& reason) {
    // Opened for writing and let go at once, which changes nothing: the file's DACL decides.
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, kShareWithAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        // In use by a reader: the replacing says whether that stops it.
        return code == ERROR_SHARING_VIOLATION || code == ERROR_FILE_NOT_FOUND ? 0 : FailedWith(reason, code);
    }
    CloseHandle(file);
    return 0;
}

int NewFileMode() { return -1; }

std::uint16_t SetModeAndGroup(std::intptr_t, int, std::int64_t, bool& groupKept, std::string&) {
    groupKept = true;
    return 0;
}

std::uint16_t ReplaceWith(const HeldFolder& folder, std::string_view name, std::intptr_t& handle,
                          const std::string& target, std::string& reason) {
    // The staging folder, still held, lets nobody else in: the bulletin can go by its name.
    CloseHandleOf(handle);
    if (!MoveFileExW(Wide(NativeNameIn(folder.path, name)).c_str(), Wide(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return FailedWith(reason, GetLastError());
    }
    return 0;
}

}  // namespace os
