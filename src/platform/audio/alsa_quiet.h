#pragma once

namespace narv::platform::audio {

// Keeps libasound's own error printing off standard error: the mixer says in
// one line when no device opens. Nothing happens where the library is
// missing.
void QuietAlsaErrors();

}  // namespace narv::platform::audio
