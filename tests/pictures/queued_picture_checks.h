// Field-by-field checks of a command waiting in a picture's queue: each
// field is compared on its own, so a failure names the field.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>

#include "pictures/picture_command.h"
#include "pictures/picture_queue.h"

namespace narv::test {

// The fields from the pattern on, which every show form shares.
inline void ExpectShowTail(const PictureShow& got, const PictureShow& want) {
  // Form, split, position and name are left to the callers, since the show kinds differ in which
  // of those they use. These are EXPECT checks, so one run reports every field that differs.
  EXPECT_EQ(got.pattern, want.pattern) << "pattern";
  EXPECT_EQ(got.opacity, want.opacity) << "opacity";
  EXPECT_EQ(got.blendAndFlags, want.blendAndFlags) << "blend and flags";
  EXPECT_EQ(got.frames, want.frames) << "frames";
  EXPECT_EQ(got.zoomX, want.zoomX) << "zoomX";
  EXPECT_EQ(got.zoomY, want.zoomY) << "zoomY";
  EXPECT_EQ(got.angle, want.angle) << "angle";
  EXPECT_EQ(got.anchor, want.anchor) << "anchor";
  EXPECT_EQ(got.colour, want.colour) << "colour";
  // Compared as a flag: two nonzero values match even when they are not equal.
  EXPECT_EQ(got.relative != 0, want.relative != 0) << "relative";
  // Checked against 0 and not against want.delay, which is ignored. The wait belongs to the queue
  // entry, where the callers check it, so a wanted show may carry a delay without failing here.
  EXPECT_EQ(got.delay, 0) << "a queued command has no delay of its own";
}

// Shared by plain and free moves. The position is left out because a free move is placed by its
// corners; ExpectQueuedMove checks x and y itself.
inline void ExpectMoveTail(const PictureMove& got, const PictureMove& want) {
  EXPECT_EQ(got.pattern, want.pattern) << "pattern";
  EXPECT_EQ(got.opacity, want.opacity) << "opacity";
  EXPECT_EQ(got.blend, want.blend) << "blend";
  EXPECT_EQ(got.frames, want.frames) << "frames";
  EXPECT_EQ(got.zoomX, want.zoomX) << "zoomX";
  EXPECT_EQ(got.zoomY, want.zoomY) << "zoomY";
  EXPECT_EQ(got.angle, want.angle) << "angle";
  EXPECT_EQ(got.colour, want.colour) << "colour";
  EXPECT_EQ(got.relative != 0, want.relative != 0) << "relative";
  EXPECT_EQ(got.delay, 0) << "a queued command has no delay of its own";
}

inline void ExpectCorners(const PictureCorners& got, const PictureCorners& want) {
  for (size_t k = 0; k < 4; ++k) {
    // The index in the message tells which of the four corners is off, as the loop would otherwise
    // report the same line for each.
    EXPECT_EQ(got.x[k], want.x[k]) << "corner x " << k;
    EXPECT_EQ(got.y[k], want.y[k]) << "corner y " << k;
  }
}

// An image show of either form, waiting `delay` frames.
inline void ExpectQueuedShow(const QueuedPictureCommand& e, int32_t delay, const PictureShow& want) {
  EXPECT_EQ(e.delay, delay) << "delay";
  // get_if gives null when the variant holds another kind of command. The ASSERT below then leaves
  // this helper before the pointer is used, but it does not end the calling test, which runs on
  // with the failure recorded.
  const PictureShow* got = std::get_if<PictureShow>(&e.command);
  ASSERT_NE(got, nullptr) << "an image show";
  EXPECT_EQ(got->form, want.form) << "form";
  EXPECT_EQ(got->splitX, want.splitX) << "splitX";
  EXPECT_EQ(got->splitY, want.splitY) << "splitY";
  EXPECT_EQ(got->x, want.x) << "x";
  EXPECT_EQ(got->y, want.y) << "y";
  ExpectShowTail(*got, want);
  EXPECT_EQ(got->name, want.name) << "name";
}

// A string picture's show: the split and the form go unused.
inline void ExpectQueuedText(const QueuedPictureCommand& e, int32_t delay, const PictureShow& want) {
  EXPECT_EQ(e.delay, delay) << "delay";
  // A text show is a variant alternative of its own that wraps a PictureShow, so an image show
  // with equal fields still fails here.
  const PictureTextShow* got = std::get_if<PictureTextShow>(&e.command);
  ASSERT_NE(got, nullptr) << "a text show";
  EXPECT_EQ(got->show.x, want.x) << "x";
  EXPECT_EQ(got->show.y, want.y) << "y";
  ExpectShowTail(got->show, want);
  // The string to draw travels in the name field, where an image show keeps its name.
  EXPECT_EQ(got->show.name, want.name) << "text";
}

inline void ExpectQueuedMove(const QueuedPictureCommand& e, int32_t delay, const PictureMove& want) {
  EXPECT_EQ(e.delay, delay) << "delay";
  const PictureMove* got = std::get_if<PictureMove>(&e.command);
  ASSERT_NE(got, nullptr) << "a move";
  EXPECT_EQ(got->x, want.x) << "x";
  EXPECT_EQ(got->y, want.y) << "y";
  ExpectMoveTail(*got, want);
}

// A free show: the show's position and form go unused.
inline void ExpectQueuedFreeShow(const QueuedPictureCommand& e, int32_t delay, const PictureFreeShow& want) {
  EXPECT_EQ(e.delay, delay) << "delay";
  const PictureFreeShow* got = std::get_if<PictureFreeShow>(&e.command);
  ASSERT_NE(got, nullptr) << "a free show";
  // Unlike a text show, a free show does use the split, so it is compared here.
  EXPECT_EQ(got->show.splitX, want.show.splitX) << "splitX";
  EXPECT_EQ(got->show.splitY, want.show.splitY) << "splitY";
  ExpectCorners(got->corners, want.corners);
  ExpectShowTail(got->show, want.show);
  EXPECT_EQ(got->show.name, want.show.name) << "name";
}

// A free move: the move's position goes unused.
inline void ExpectQueuedFreeMove(const QueuedPictureCommand& e, int32_t delay, const PictureFreeMove& want) {
  EXPECT_EQ(e.delay, delay) << "delay";
  const PictureFreeMove* got = std::get_if<PictureFreeMove>(&e.command);
  ASSERT_NE(got, nullptr) << "a free move";
  ExpectCorners(got->corners, want.corners);
  ExpectMoveTail(got->move, want.move);
}

// The wanted erase comes as bare numbers. delay and frames are both int32_t and stand side by
// side, so swapped arguments would still compile: delay is the wait in the queue, frames is the
// erase's own field.
inline void ExpectQueuedErase(const QueuedPictureCommand& e, int32_t delay, int32_t frames, int32_t colour) {
  EXPECT_EQ(e.delay, delay) << "delay";
  const PictureErase* got = std::get_if<PictureErase>(&e.command);
  ASSERT_NE(got, nullptr) << "an erase";
  EXPECT_EQ(got->frames, frames) << "frames";
  EXPECT_EQ(got->colour, colour) << "colour";
}

}  // namespace narv::test
