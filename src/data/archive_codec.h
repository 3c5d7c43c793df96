// The archive format's own coding: keys made from key strings, the
// position-keyed XOR coder, the CRC-32 that key making uses, and the LZ and
// Huffman stages. The decoders check their input: whatever a stream holds,
// they never read beyond it nor write beyond their output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace narv {

using ArchiveKey = std::array<uint8_t, 7>;

// The key string of an archive opened without one, and the padding of any
// key string shorter than 4 bytes. Never logged.
inline constexpr std::string_view kArchiveDefaultKeyString = "QPLMTKWZ";

// The CRC-32 of zlib and PNG (reflected 0xEDB88320, all ones in and out).
uint32_t Crc32(const void* bytes, size_t count);

// The 7-byte key of a key string: the CRCs of its even and of its odd bytes.
ArchiveKey MakeArchiveKey(std::string_view keyString);

// Codes `count` bytes in place: byte i with key byte (position + i) mod 7.
// Running it twice restores the bytes.
void ArchiveXor(void* buffer, size_t count, uint64_t keyPosition, const ArchiveKey& key);

// The stream's promised output size from its header, or -1 when the header
// does not fit in `size` bytes.
int64_t LzDecodedSize(const uint8_t* stream, size_t size);
int64_t HuffmanDecodedSize(const uint8_t* stream, size_t size);

// Decodes one stream into `out` (room for `outSize` bytes) and answers the
// bytes written, which is the promised size; -1 when the stream is damaged:
// it runs short, a match reaches before the output's start or past its end,
// or the promised size does not fit in the output.
int64_t LzDecode(const uint8_t* stream, size_t size, uint8_t* out, size_t outSize);
int64_t HuffmanDecode(const uint8_t* stream, size_t size, uint8_t* out, size_t outSize);
// The first `n` bytes an LZ stream decodes to (all of them when it promises
// fewer), the rest of the stream left undecoded: the bytes written, or -1
// when the stream is damaged before them.
int64_t LzDecodeHead(const uint8_t* stream, size_t size, uint8_t* out, size_t n);
// The same from the stream's first `have` bytes alone of its `size`: -1
// also when they end before the head does. LzHeadInput(n) of them always
// hold a head of n bytes.
int64_t LzDecodeHeadFromStart(const uint8_t* stream, size_t have, size_t size, uint8_t* out, size_t n);
constexpr size_t LzHeadInput(size_t n) { return 2 * n + 16; }
// The first `n` bytes a Huffman stream decodes to (all of them when it
// promises fewer), read from its first `size` bytes, which may be only its
// start: the bytes written, or -1 when the stream is damaged or those bytes
// end before them.
int64_t HuffmanDecodeHead(const uint8_t* stream, size_t size, uint8_t* out, size_t n);

}  // namespace narv
