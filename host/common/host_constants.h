// The constants of the host's entry.
#pragma once

namespace kelvo::host {

inline constexpr char kWindowTitle[] = "Kelvo Norra Camera";
inline constexpr int kWindowOriginX = 10;  // 96-DPI units
inline constexpr int kWindowOriginY = 10;
inline constexpr int kWindowWidth = 1280;  // 96-DPI units, outer size
inline constexpr int kWindowHeight = 720;
inline constexpr int kExitNormal = 0;
inline constexpr int kExitNoWindow = 1;

// The folder beside the program that holds the engine's assets, the ICU
// data and the application.
inline constexpr char kDataFolder[] = "data";
inline constexpr char kAssetFolderName[] = "assets";

}  // namespace kelvo::host
