// The search patterns of a folder's listing for the POSIX name resolver, answered through an
// index of the names in case-blind order, or by one walk of the names remembered.
#include <algorithm>
#include <array>
#include <utility>

#include "platform/dos_names.h"
#include "platform/platform_posix_names_listing.h"

namespace os {
namespace {

constexpr std::size_t kLeastAnswersKept = 64;  // patterns remembered in a folder of fewer entries

// The case-blind order of names: byte by byte once A to Z are made small.
bool FoldedLess(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(FoldCase(a[i])), y = static_cast<unsigned char>(FoldCase(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// Eight bytes of the name from `from` on, folded, the first the highest, zeros past its end.
std::uint64_t FoldedBytes(std::string_view name, std::size_t from) {
    std::uint64_t key = 0;
    for (std::size_t i = from; i < from + 8; ++i) {
        key = key << 8 | (i < name.size() ? static_cast<unsigned char>(FoldCase(name[i])) : 0);
    }
    return key;
}

// An entry's place with its first sixteen bytes folded: in the order of these numbers names
// come as FoldedLess orders them, but for those that agree in all sixteen.
struct KeyedPlace {
    std::uint64_t high, low;
    std::uint32_t place;
};

// The byte of a key at a position: 0 to 7 the low half's, from its last, 8 to 15 the high's.
inline unsigned KeyByte(const KeyedPlace& k, unsigned position) {
    return static_cast<unsigned>((position < 8 ? k.low : k.high) >> (8 * (position % 8))) & 0xFF;
}

// Sorts by the sixteen bytes as one number, a byte at a time from the last (a stable radix
// sort): a position where every key holds the same byte, as in names that share a form, is
// passed over.
void SortByKeys(std::vector<KeyedPlace>& keyed) {
    std::vector<std::array<std::uint32_t, 256>> counts(16);
    for (const KeyedPlace& k : keyed) {
        for (unsigned position = 0; position < 16; ++position) ++counts[position][KeyByte(k, position)];
    }
    std::vector<KeyedPlace> other(keyed.size());
    for (unsigned position = 0; position < 16; ++position) {
        std::array<std::uint32_t, 256>& count = counts[position];
        if (count[KeyByte(keyed[0], position)] == keyed.size()) continue;
        std::uint32_t start = 0;
        for (std::uint32_t& c : count) start += std::exchange(c, start);
        for (const KeyedPlace& k : keyed) other[count[KeyByte(k, position)]++] = k;
        keyed.swap(other);
    }
}

// The places of every entry in case-blind order, made once for the listing: sorted by their
// folded heads, and only names with the same sixteen bytes compared whole. The keys are taken
// in the blocks' order, so the names are read as they lie.
void SortEntries(DirectoryListing& listing) {
    if (!listing.sorted.empty() || listing.count == 0) return;
    std::vector<KeyedPlace> keyed;
    keyed.reserve(listing.count);
    for (std::size_t b = 0; b < listing.blocks.size(); ++b) {
        std::string_view block = listing.blocks[b];
        for (std::size_t at = 0; at < block.size(); at += 1 + static_cast<unsigned char>(block[at])) {
            std::string_view name = block.substr(at + 1, static_cast<unsigned char>(block[at]));
            keyed.push_back({FoldedBytes(name, 0), FoldedBytes(name, 8), static_cast<std::uint32_t>(b << 16 | at)});
        }
    }
    SortByKeys(keyed);
    for (std::size_t from = 0, to = 0; from < keyed.size(); from = to) {  // the names that tie in all sixteen
        for (to = from + 1;
             to < keyed.size() && keyed[to].high == keyed[from].high && keyed[to].low == keyed[from].low;)
            ++to;
        if (to - from < 2) continue;
        std::sort(keyed.data() + from, keyed.data() + to, [&](const KeyedPlace& a, const KeyedPlace& b) {
            return FoldedLess(EntryAt(listing, a.place), EntryAt(listing, b.place));
        });
    }
    listing.sorted.reserve(keyed.size());
    listing.heads.reserve(keyed.size());
    listing.lows.reserve(keyed.size());
    for (const KeyedPlace& entry : keyed) {
        listing.sorted.push_back(entry.place);
        listing.heads.push_back(entry.high);
        listing.lows.push_back(entry.low);
    }
}

// Whether an entry fits the pattern, trying every name in the listing once.
bool AnyEntryFitsByWalk(const DirectoryListing& listing, std::string_view pattern) {
    for (const std::string& block : listing.blocks) {
        for (std::size_t at = 0; at < block.size(); at += 1 + static_cast<unsigned char>(block[at])) {
            if (WildMatch(pattern, std::string_view(block).substr(at + 1, static_cast<unsigned char>(block[at])))) {
                return true;
            }
        }
    }
    return false;
}

// The first position in the case-blind order whose name is not below the head: found by the
// folded sixteen bytes, names read only where those tie with the head's.
std::size_t FirstNotBelow(const DirectoryListing& listing, std::string_view head) {
    std::uint64_t high = FoldedBytes(head, 0), low = FoldedBytes(head, 8);
    std::size_t from = 0, to = listing.sorted.size();
    while (from < to) {
        std::size_t mid = from + (to - from) / 2;
        bool below = listing.heads[mid] != high ? listing.heads[mid] < high
                     : listing.lows[mid] != low ? listing.lows[mid] < low
                                                : FoldedLess(EntryAt(listing, listing.sorted[mid]), head);
        if (below) {
            from = mid + 1;
        } else {
            to = mid;
        }
    }
    return from;
}

// Whether an entry fits the pattern, trying only the names that begin with its head: the
// first is found in the index, the rest follow it in the order.
bool AnyEntryFitsByHead(DirectoryListing& listing, std::string_view pattern, std::string_view head) {
    SortEntries(listing);
    for (std::size_t at = FirstNotBelow(listing, head); at < listing.sorted.size(); ++at) {
        std::string_view entry = EntryAt(listing, listing.sorted[at]);
        if (entry.size() < head.size() || !EqualIgnoringCase(entry.substr(0, head.size()), head)) break;
        if (WildMatch(pattern, entry)) return true;
    }
    return false;
}

}  // namespace

bool AnyEntryFits(DirectoryListing& listing, std::string_view pattern) {
    std::string_view head = pattern.substr(0, pattern.find_first_of("?*"));
    if (!head.empty()) return AnyEntryFitsByHead(listing, pattern, head);  // compared ignoring case
    // A pattern without a head costs a walk of the folder: it is remembered.
    std::string folded = FoldedCase(pattern);
    auto known = listing.answers.find(folded);
    if (known != listing.answers.end()) return known->second;
    bool fits = AnyEntryFitsByWalk(listing, pattern);
    if (listing.answers.size() < std::max(kLeastAnswersKept, listing.count)) listing.answers.emplace(folded, fits);
    return fits;
}

}  // namespace os
