// The console's buffer on every system: a redirected standard output gets its text in writes
// of up to 16 KiB, a device gets each piece at once. The user break may come at any moment,
// even on another thread: text is added before the count that shows it, and only a write-out
// holds the break off.
#include "platform/console_buffer.h"

#include <atomic>
#include <cstring>

#include "platform/glimlist_seam.h"

namespace os {
namespace {

constexpr std::size_t kConsoleBufferSize = 16384;
char g_consoleBuffer[kConsoleBufferSize];
std::atomic<std::size_t> g_consoleBuffered{0};  // bytes waiting in the buffer
static_assert(std::atomic<std::size_t>::is_always_lock_free, "the user break reads the count");

}  // namespace

std::uint16_t ConsoleWrite(std::string_view bytes) {
    if (ConsoleIsDevice()) return WriteStandardOutput(bytes.data(), bytes.size());
    if (g_consoleBuffered.load(std::memory_order_relaxed) + bytes.size() > kConsoleBufferSize) {
        if (std::uint16_t error = ConsoleFlush()) return error;
        if (bytes.size() > kConsoleBufferSize) return WriteStandardOutput(bytes.data(), bytes.size());
    }
    std::size_t at = g_consoleBuffered.load(std::memory_order_relaxed);
    std::memcpy(g_consoleBuffer + at, bytes.data(), bytes.size());
    g_consoleBuffered.store(at + bytes.size(), std::memory_order_release);
    return 0;
}

std::uint16_t ConsoleFlush() {
    HoldUserBreak();
    std::uint16_t error = WriteStandardOutput(g_consoleBuffer, g_consoleBuffered.load(std::memory_order_acquire));
    g_consoleBuffered.store(0, std::memory_order_release);
    LetUserBreakIn();
    return error;
}

std::uint16_t ConsoleWriteDirect(std::string_view bytes) { return WriteStandardOutput(bytes.data(), bytes.size()); }

std::string_view PendingConsoleText() {
    return std::string_view(g_consoleBuffer, g_consoleBuffered.load(std::memory_order_acquire));
}

}  // namespace os
