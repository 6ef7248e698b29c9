#pragma once
// The bytes of a saved state or preset: the JSON text with its terminating zero, either plain or
// packed as "ZIP " followed by a zlib stream (RFC 1950) of that text. Hosts may put a "VstW"
// header and a bank header ("CcnK" ... "FBCh") in front of it.
//
// State and preset bytes come from outside (host projects, presets shared between users): every
// read here stays within the size it is given, and inflating stops at a cap.
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace plugcore {

// The size of the print buffer to start with, and the least room inflating starts with.
inline constexpr size_t kStateChunkStep = 16384;
// The most a packed chunk may inflate to; a stream that holds more is treated as damaged.
inline constexpr size_t kMaxStateTextSize = size_t{64} << 20;

// The chunk for `text` (the bytes to keep, its terminating zero included): packed at a level of
// 1..9 as zlib counts them, into a zlib stream made by libdeflate (which packs about as tightly
// at its level 6 as zlib at 9, so higher levels pack as 6); plain for a level of 0 or less or
// above 9, or when packing fails.
std::vector<unsigned char> packStateChunk(std::string_view text, int level);

// The JSON text of a chunk. A plain chunk is its own text: `text` views the chunk's bytes and
// `inflated` stays empty. A packed chunk (any zlib stream) is inflated into `inflated` and
// `text` views that. False, with `text` and `inflated` empty, when a packed chunk is damaged,
// ends early, needs a preset dictionary or holds more than maxTextSize bytes.
bool unpackStateChunk(const void* data, size_t size, std::unique_ptr<char[]>& inflated, std::string_view& text,
                      size_t maxTextSize = kMaxStateTextSize);

// Finds the chunk in state bytes that may begin with a "VstW" header (bytes 4-7 a big-endian
// length L, bytes 8-11 the big-endian version 1; what follows starts at L + 8) and then a bank
// header (bytes 0-3 "CcnK", 8-11 "FBCh", 156-159 the big-endian chunk size; the chunk starts at
// 160). Bytes without either header are the chunk themselves. False, when there are no bytes or
// a header's length or size points at or past their end: the state is to be refused.
bool locateStateChunk(const void* data, size_t size, size_t& start, size_t& length);

} // namespace plugcore
