#include "image_fixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include "platform/dx.h"
#include "support/hand_bytes.h"

namespace narv::test {
namespace {
void Be32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (i * 8)) & 0xFF));
}

uint32_t Crc32(const std::string& bytes) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Chunk(std::string& png, const char* type, const std::string& data) {
  Be32(png, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  Be32(png, Crc32(body));
}

std::string StoredZlib(const std::string& raw) {
  std::string z = "\x78\x01";
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    PutLe16(z, static_cast<uint32_t>(n));
    PutLe16(z, static_cast<uint32_t>(~n & 0xFFFF));
    z.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Be32(z, (b << 16) | a);
  return z;
}

uint8_t R(uint32_t p) { return (p >> 16) & 0xFF; }
uint8_t G(uint32_t p) { return (p >> 8) & 0xFF; }
uint8_t B(uint32_t p) { return p & 0xFF; }
uint8_t A(uint32_t p) { return p >> 24; }
}  // namespace

uint32_t Premultiplied(uint32_t argb) {
  const uint32_t a = argb >> 24;
  auto c = [&](int shift) { return ((((argb >> shift) & 0xFF) * a + 127) / 255) << shift; };
  return (a << 24) | c(16) | c(8) | c(0);
}

Pixels Flat(int w, int h, uint32_t argb) { return Pixels{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, argb)}; }

std::string MakePng(const Pixels& p, PngKind kind) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  Be32(ihdr, p.w);
  Be32(ihdr, p.h);
  const int type = kind == PngKind::kRgba ? 6 : kind == PngKind::kRgb ? 2 : kind == PngKind::kGray ? 0 : 3;
  ihdr += std::string{8, static_cast<char>(type), 0, 0, 0};
  Chunk(png, "IHDR", ihdr);
  std::vector<uint32_t> palette;
  std::string raw;
  for (int y = 0; y < p.h; ++y) {
    raw.push_back(0);
    for (int x = 0; x < p.w; ++x) {
      const uint32_t v = p.argb[static_cast<size_t>(y) * p.w + x];
      switch (kind) {
        case PngKind::kRgba: raw += std::string{char(R(v)), char(G(v)), char(B(v)), char(A(v))}; break;
        case PngKind::kRgb: raw += std::string{char(R(v)), char(G(v)), char(B(v))}; break;
        case PngKind::kGray: raw.push_back(char(G(v))); break;
        case PngKind::kPaletteWithTransparency: {
          size_t i = 0;
          while (i < palette.size() && palette[i] != v) ++i;
          if (i == palette.size()) palette.push_back(v);
          raw.push_back(static_cast<char>(i));
        }
      }
    }
  }
  if (kind == PngKind::kPaletteWithTransparency) {
    std::string plte, trns;
    for (uint32_t v : palette) {
      plte += std::string{char(R(v)), char(G(v)), char(B(v))};
      trns.push_back(char(A(v)));
    }
    Chunk(png, "PLTE", plte);
    Chunk(png, "tRNS", trns);
  }
  Chunk(png, "IDAT", StoredZlib(raw));
  Chunk(png, "IEND", "");
  return png;
}

std::string MakeBmp(const Pixels& p, BmpKind kind) {
  const int bpp = kind == BmpKind::kRgb24 ? 24 : kind == BmpKind::kBitFields32WithAlpha ? 32 : 8;
  const uint32_t header = kind == BmpKind::kBitFields32WithAlpha ? 108 : 40;
  const uint32_t paletteBytes = bpp == 8 ? 256 * 4 : 0;
  const uint32_t stride = ((p.w * bpp + 31) / 32) * 4;
  const uint32_t offset = 14 + header + paletteBytes;
  std::string s = "BM";
  PutLe32(s, offset + stride * p.h);
  PutLe32(s, 0);
  PutLe32(s, offset);
  PutLe32(s, header);
  PutLe32(s, p.w);
  PutLe32(s, kind == BmpKind::kPalette8TopDown ? static_cast<uint32_t>(-p.h) : p.h);
  PutLe16(s, 1);
  PutLe16(s, bpp);
  PutLe32(s, kind == BmpKind::kBitFields32WithAlpha ? 3 : 0);
  PutLe32(s, stride * p.h);
  PutLe32(s, 2835);
  PutLe32(s, 2835);
  PutLe32(s, bpp == 8 ? 256 : 0);
  PutLe32(s, 0);
  if (header == 108) {
    for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) PutLe32(s, m);
    s.append(108 - 56, '\0');
  }
  std::vector<uint32_t> palette;
  std::string rows;
  for (int j = 0; j < p.h; ++j) {
    const int y = kind == BmpKind::kPalette8TopDown ? j : p.h - 1 - j;
    std::string row;
    for (int x = 0; x < p.w; ++x) {
      const uint32_t v = p.argb[static_cast<size_t>(y) * p.w + x];
      if (bpp == 24) {
        row += std::string{char(B(v)), char(G(v)), char(R(v))};
      } else if (bpp == 32) {
        PutLe32(row, v);
      } else {
        size_t i = 0;
        while (i < palette.size() && palette[i] != v) ++i;
        if (i == palette.size()) palette.push_back(v);
        row.push_back(static_cast<char>(i));
      }
    }
    row.resize(stride, '\0');
    rows += row;
  }
  if (bpp == 8) {
    palette.resize(256);
    for (uint32_t v : palette) PutLe32(s, v & 0xFFFFFF);
  }
  return s + rows;
}

std::string MakeTiff(const Pixels& p, bool alpha) {
  const int spp = alpha ? 4 : 3;
  std::string pixels;
  for (uint32_t v : p.argb) {
    pixels += std::string{char(R(v)), char(G(v)), char(B(v))};
    if (alpha) pixels.push_back(char(A(v)));
  }
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  const int entries = alpha ? 11 : 10;
  const uint32_t ifdSize = 2 + entries * 12 + 4;
  const uint32_t bitsAt = 8 + ifdSize, dataAt = bitsAt + 8;
  std::vector<Entry> e = {{256, 4, 1, uint32_t(p.w)},  {257, 4, 1, uint32_t(p.h)},
                          {258, 3, uint32_t(spp), bitsAt}, {259, 3, 1, 1},
                          {262, 3, 1, 2},                {273, 4, 1, dataAt},
                          {277, 3, 1, uint32_t(spp)},    {278, 4, 1, uint32_t(p.h)},
                          {279, 4, 1, uint32_t(pixels.size())}, {284, 3, 1, 1}};
  if (alpha) e.push_back({338, 3, 1, 2});
  std::string s = "II*";
  s.push_back('\0');
  PutLe32(s, 8);
  PutLe16(s, entries);
  for (const Entry& x : e) {
    PutLe16(s, x.tag);
    PutLe16(s, x.type);
    PutLe32(s, x.count);
    PutLe32(s, x.value);
  }
  PutLe32(s, 0);
  for (int i = 0; i < 4; ++i) PutLe16(s, 8);
  return s + pixels;
}

namespace {
// Writes bits most significant first, with the 0xFF byte stuffing of JPEG.
struct BitWriter {
  std::string out;
  uint32_t acc = 0;
  int n = 0;
  void Put(uint32_t code, int len) {
    for (int i = len - 1; i >= 0; --i) {
      acc = (acc << 1) | ((code >> i) & 1);
      if (++n == 8) Flush();
    }
  }
  void Flush() {
    out.push_back(static_cast<char>(acc));
    if ((acc & 0xFF) == 0xFF) out.push_back('\0');
    acc = 0;
    n = 0;
  }
  void End() {
    while (n) Put(1, 1);
  }
};
void Marker(std::string& s, int m, const std::string& body) {
  s.push_back(char(0xFF));
  s.push_back(char(m));
  s.push_back(char((body.size() + 2) >> 8));
  s.push_back(char((body.size() + 2) & 0xFF));
  s += body;
}
}  // namespace

std::string MakeFlatJpeg(int blocksX, int blocksY, int y, int cb, int cr) {
  std::string s = "\xFF\xD8";
  std::string dqt{0};
  dqt.append(64, '\1');
  Marker(s, 0xDB, dqt);
  std::string sof = {8, char(0), char(blocksY * 8), char(0), char(blocksX * 8), 3};
  for (int c = 1; c <= 3; ++c) sof += std::string{char(c), 0x11, 0};
  Marker(s, 0xC0, sof);
  // DC table: every category 0..11 gets a 4-bit code (code = category).
  std::string dht{0x00};
  std::string counts(16, '\0');
  counts[3] = 12;
  dht += counts;
  for (int i = 0; i < 12; ++i) dht.push_back(char(i));
  // AC table: the one symbol end-of-block, a 1-bit code 0.
  dht.push_back(0x10);
  std::string ac(16, '\0');
  ac[0] = 1;
  dht += ac;
  dht.push_back(0);
  Marker(s, 0xC4, dht);
  Marker(s, 0xDA, std::string{3, 1, 0, 2, 0, 3, 0, 0, 63, 0});
  BitWriter bits;
  // A DC-only block of value v decodes to v / 8 + 128 everywhere.
  const int dc[3] = {(y - 128) * 8, (cb - 128) * 8, (cr - 128) * 8};
  int previous[3] = {0, 0, 0};
  for (int b = 0; b < blocksX * blocksY; ++b) {
    for (int c = 0; c < 3; ++c) {
      const int diff = dc[c] - previous[c];
      previous[c] = dc[c];
      int cat = 0;
      while ((std::abs(diff) >> cat) != 0) ++cat;
      bits.Put(cat, 4);
      if (cat) bits.Put(diff >= 0 ? diff : diff + (1 << cat) - 1, cat);
      bits.Put(0, 1);  // end of block
    }
  }
  bits.End();
  s += bits.out;
  s += "\xFF\xD9";
  return s;
}

int ExpectedBlend(int mode, int p, int s, int a, int d) {
  const double k = (mode == 0 ? 255 : p) / 255.0, al = a / 255.0;
  double v = d;
  switch (mode) {
    case 0: v = s + d * (1 - al); break;
    case 1: v = s * k + d * (1 - al * k); break;
    case 2: v = std::min(255.0, d + s * k); break;
    case 3: v = std::max(0.0, d - s * k); break;
    case 4: v = d * s / 255.0; break;
    case 10: v = (a - s) * k + d * (1 - al * k); break;
    case 11: v = d * (1 - al * k) + d * s * k / 255.0; break;
  }
  return static_cast<int>(std::lround(v));
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

uint32_t ImagePixel(int img, int x, int y) {
  const auto* r = platform::Images().Get(img);
  return r ? r->buffer->Row(r->y + y)[r->x + x] : 0xDEADBEEFu;
}

uint32_t BackPixel(int x, int y) { return platform::BackBufferSurface().buffer->Row(y)[x] & 0xFFFFFF; }

void SetImagePixel(int img, int x, int y, uint32_t premultiplied) {
  auto* r = platform::Images().Get(img);
  if (r) r->buffer->Row(r->y + y)[r->x + x] = premultiplied;
}

int MakeImage(int w, int h, uint32_t premultiplied, bool alpha) {
  const int img = DxCreateScreenImage(w, h, alpha ? 1 : 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetImagePixel(img, x, y, premultiplied);
  return img;
}

}  // namespace narv::test
