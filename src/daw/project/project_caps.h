// The most a project holds of what the commands cap: the commands stop
// there, the imports stop there, and a project file holding more is
// refused as it is read (daw/project/doc.cpp), so that no file can make
// the workstation build what no command would.
#pragma once

#include <cstddef>

namespace tovu::daw {

inline constexpr std::size_t kMaxProjectTracks = 256;
// Performance scenes, and the launcher slots of one scene: one a track.
inline constexpr std::size_t kMaxSceneRows = 1024;
inline constexpr std::size_t kMaxSceneEntries = kMaxProjectTracks;

}  // namespace tovu::daw
