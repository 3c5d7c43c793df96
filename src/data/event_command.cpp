#include "data/event_command.h"

#include <algorithm>

#include "data/data_file.h"

namespace narv {
namespace {
// The six route bytes in their stored order, which is not the declaration
// order.
std::array<uint8_t*, 6> StoredOrder(MoveRoute& r) {
  return {&r.animationSpeed, &r.moveSpeed, &r.moveFrequency, &r.moveType, &r.optionBits, &r.routeFlags};
}

// The data-file reader in the shape of the save reader: a short file throws
// instead of answering false.
struct FileSource {
  DataFileReader& in;
  bool Byte(uint8_t* out) {
    in.ReadByte(out);
    return true;
  }
  bool Int32(int32_t* out) {
    in.ReadInt32(out);
    return true;
  }
  bool Holds(int32_t) { return true; }  // a short file throws while reading
};
struct SaveSource {
  SaveReader& in;
  bool Byte(uint8_t* out) { return in.ReadByte(out); }
  bool Int32(int32_t* out) { return in.ReadInt32(out); }
  // Every command takes at least its code, its argument count and its text
  // count, so a count the rest of the save cannot hold is refused before
  // the list is sized.
  bool Holds(int32_t count) { return int64_t{count} * 3 <= in.Remaining(); }
};

template <typename Source>
bool ReadRoute(MoveRoute& route, Source source) {
  for (uint8_t* field : StoredOrder(route)) {
    if (!source.Byte(field)) return false;
  }
  int32_t count = 0;
  if (!source.Int32(&count)) return false;
  if (count < 0 || count > MoveRoute::kMaxCommands || !source.Holds(count)) return false;
  route.commands.assign(static_cast<size_t>(count), MoveCommand{});
  for (MoveCommand& c : route.commands) {
    uint8_t argCount = 0;
    if (!source.Byte(&c.code) || !source.Byte(&argCount)) return false;
    c.arguments.assign(argCount, 0);
    for (int32_t& a : c.arguments) {
      if (!source.Int32(&a)) return false;
    }
    uint8_t textCount = 0;
    if (!source.Byte(&textCount)) return false;
    std::string bytes(textCount, '\0');
    for (char& ch : bytes) {
      uint8_t b = 0;
      if (!source.Byte(&b)) return false;
      ch = static_cast<char>(b);
    }
    c.text = bytes.substr(0, bytes.find('\0'));
  }
  return true;
}

// A count byte that no valid file holds (negative as a signed byte) makes
// the command unreadable.
int8_t ReadSmallCount(DataFileReader& in) {
  int8_t n = 0;
  in.ReadByte(&n);
  if (n < 0) throw DataFileDamaged{};
  return n;
}
}  // namespace

void MoveRoute::Read(DataFileReader& in) {
  if (!ReadRoute(*this, FileSource{in})) throw DataFileDamaged{};
}

bool MoveRoute::Read(SaveReader& in) { return ReadRoute(*this, SaveSource{in}); }

bool MoveRoute::WriteSave(SaveWriter& out) const {
  MoveRoute& self = const_cast<MoveRoute&>(*this);
  for (const uint8_t* field : StoredOrder(self)) out.WriteByte(*field);
  out.WriteInt32(static_cast<int32_t>(commands.size()));
  for (const MoveCommand& c : commands) {
    out.WriteByte(c.code);
    out.WriteByte(static_cast<uint8_t>(c.arguments.size() % 256));
    // A reader takes as many arguments as the count byte says.
    const size_t args = c.arguments.size() % 256;
    for (size_t i = 0; i < args; ++i) out.WriteInt32(c.arguments[i]);
    // The count byte holds at most 254 bytes of text; a longer text is cut
    // there, so the route still reads back.
    const std::string text = c.text.substr(0, std::min(c.text.find('\0'), size_t{254}));
    out.WriteByte(static_cast<uint8_t>(text.size() + 1));
    for (char ch : text) out.WriteByte(static_cast<uint8_t>(ch));
    out.WriteByte(0);
  }
  return true;
}

void EventCommand::Read(DataFileReader& in) {
  const int8_t argCount = ReadSmallCount(in);
  // Every command carries at least its code.
  if (argCount < 1) throw DataFileDamaged{};
  arguments.assign(static_cast<size_t>(argCount), 0);
  for (int32_t& a : arguments) in.ReadInt32(&a);
  in.ReadByte(&indent);
  const int8_t textCount = ReadSmallCount(in);
  texts.assign(static_cast<size_t>(textCount), std::string());
  for (std::string& t : texts) in.ReadString(&t);
  int8_t routeFlag = 0;
  in.ReadByte(&routeFlag);
  if (routeFlag > 0) {
    moveRoutes.assign(1, MoveRoute{});
    moveRoutes.front().Read(in);
  }
  jumpTargets.clear();
  operandRefs.clear();
}

void ReadEventCommandList(DataFileReader& in, EventCommandList& list) {
  // A command takes at least its count bytes, its code and its indent.
  const int32_t count = in.ReadCount(8);
  if (count == 0) throw DataFileDamaged{};
  list.assign(static_cast<size_t>(count), EventCommand{});
  for (EventCommand& c : list) c.Read(in);
  list.back().arguments.front() = kListEndCode;
}

}  // namespace narv
