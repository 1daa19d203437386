#pragma once
// The page interface's functions for the shell's named base folders.

#include <utility>

namespace zek::testing {

// The 23 named base folders, each with its function and the name resolve_directory is given.
inline constexpr std::pair<const char*, const char*> kFolderFunctions[] = {
    {"audioDir", "Audio"},         {"cacheDir", "Cache"},         {"configDir", "Config"},
    {"dataDir", "Data"},           {"localDataDir", "LocalData"}, {"documentDir", "Document"},
    {"downloadDir", "Download"},   {"pictureDir", "Picture"},     {"publicDir", "Public"},
    {"videoDir", "Video"},         {"resourceDir", "Resource"},   {"tempDir", "Temp"},
    {"appConfigDir", "AppConfig"}, {"appDataDir", "AppData"},     {"appLocalDataDir", "AppLocalData"},
    {"appCacheDir", "AppCache"},   {"appLogDir", "AppLog"},       {"desktopDir", "Desktop"},
    {"executableDir", "Executable"}, {"fontDir", "Font"},         {"homeDir", "Home"},
    {"runtimeDir", "Runtime"},     {"templateDir", "Template"},
};

}  // namespace zek::testing
