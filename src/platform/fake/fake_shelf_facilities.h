// Scripted, recording stand-ins for the shelf's clipboard, file dialog, file manager and thumbnails.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard_files.h"
#include "platform/file_manager_reveal.h"
#include "platform/file_picker.h"
#include "platform/thumbnailer.h"

namespace pawvella {

class FakeClipboardFiles final : public ClipboardFiles {
 public:
  std::optional<ClipboardFileLists> content;
  std::optional<ClipboardFileLists> read() override { return content; }
};

class FakeFilePicker final : public FilePicker {
 public:
  FilePickOutcome answer = std::vector<std::string>{};
  std::vector<std::string> titles;
  FilePickOutcome pick_files(const std::string& title) override {
    titles.push_back(title);
    return answer;
  }
};

class FakeFileManagerReveal final : public FileManagerReveal {
 public:
  std::optional<std::string> failure;  // the answer of every call
  std::vector<std::string> shown;
  std::optional<std::string> show_item(const std::string& file_url) override {
    shown.push_back(file_url);
    return failure;
  }
};

// Answers a picture of the asked size (or none), optionally after a delay; counts the calls.
class FakeThumbnailer final : public Thumbnailer {
 public:
  std::optional<RgbImage> picture;  // none: a solid size × size image
  bool fails = false;
  std::chrono::milliseconds delay{0};
  std::atomic<int> calls{0};
  std::atomic<int> last_size{0};
  std::optional<RgbImage> render(const std::filesystem::path&, int size) override {
    ++calls;
    last_size = size;
    if (delay.count()) std::this_thread::sleep_for(delay);
    if (fails) return std::nullopt;
    if (picture) return picture;
    RgbImage solid;
    solid.width = size;
    solid.height = size;
    solid.rgb.assign(static_cast<size_t>(size) * size * 3, 0x80);
    return solid;
  }
};

}  // namespace pawvella
