// The one persistent web profile all windows share, so local storage survives restarts.
#pragma once

#include <filesystem>

class QWebEngineProfile;
class QObject;

namespace pawvella {

inline constexpr const char* kWebProfileName = "pawvella";

// Storage lives under <data>/webview and the cache under <cache>/webview.
QWebEngineProfile* create_web_profile(const std::filesystem::path& data_dir, const std::filesystem::path& cache_dir,
                                      QObject* parent);

}  // namespace pawvella
