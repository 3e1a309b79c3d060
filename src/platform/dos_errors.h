// The host's DOS error numbers, each with its name: what a failed call yields to glimlist.
#pragma once

#include <cstdint>
#include <string_view>

namespace os {

inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kNoHandleLeft = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
// A record read that yields less than a whole record.
inline constexpr std::uint16_t kShortRecordRead = 100;
// What a sysop reads beside error 100, on every system.
inline constexpr std::string_view kShortRecordReadText = "the file ends inside a record";
// A write that stores fewer bytes than asked: the disk is full.
inline constexpr std::uint16_t kShortWrite = 101;
// The device failures: write-protected medium first, general failure last.
inline constexpr std::uint16_t kWriteProtected = 150;
inline constexpr std::uint16_t kGeneralFailure = 162;

}  // namespace os
