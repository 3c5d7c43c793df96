/*
 * Defines the two watch sets, which start empty and so watch nothing.
 */
#include "interpreter/debug_watch.h"

namespace narv {

std::set<int32_t> g_WatchedVariables;
std::set<int32_t> g_WatchedPictures;

}  // namespace narv
