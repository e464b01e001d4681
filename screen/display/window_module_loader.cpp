// The window, loaded only when one is wanted: the SDL window is a module of its own, so that
// the headless display, --help, --version and a start with no desktop never load SDL and the
// fifty libraries it brings (X11, Wayland, sound, ...), most of a start's time.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "screen/display/display.h"
#include "screen/display/window_display.h"
#include "screen/display/window_module.h"
#include "screen/files/file_access.h"
#include "screen/picture/image.h"
#include "screen/surface/program_end.h"
#include "screen/text/terminal_text.h"

namespace bookshop {

namespace {

// Where no window can be had: it never opens, which the program says as it says a missing
// desktop ("no display found"); `reason`, when there is one, is said first.
class NoWindow : public Display {
  public:
    explicit NoWindow(std::string reason) : reason_(std::move(reason)) {}

    bool open() override {
        if (!reason_.empty()) {
            std::fprintf(stderr, "bookshop: %s\n", reason_.c_str());
        }
        return false;
    }
    void close() override {}
    bool visible() const override { return false; }
    void present(const Image&) override {}
    std::uint8_t next_key() override { throw ProgramEnd{kExitNoScreen}; }
    void sleep_ms(int) override {}

  private:
    std::string reason_;
};

bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The window needs a graphical desktop, X11 or Wayland, which announces itself in the
// environment; a video driver named for SDL is SDL's to judge.
bool desktop_announced() {
    return is_set("DISPLAY") || is_set("WAYLAND_DISPLAY") || is_set("SDL_VIDEODRIVER");
}

// Beside the program in a build tree; installed, in the package's own folder, found from the
// program's folder under any prefix.
std::filesystem::path module_path() {
    std::error_code ignored;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ignored);
    std::filesystem::path beside = program.parent_path() / BOOKSHOP_WINDOW_MODULE_FILE;
    if (std::filesystem::exists(beside, ignored)) {
        return beside;
    }
    return (program.parent_path() / BOOKSHOP_BINDIR_TO_MODULES / BOOKSHOP_WINDOW_MODULE_FILE)
        .lexically_normal();
}

}  // namespace

std::unique_ptr<Display> make_window_display(FileAccess& files,
                                             const std::string& screenshot_folder) {
    if (!desktop_announced()) {
        return std::make_unique<NoWindow>("");
    }
    const std::filesystem::path path = module_path();
    // Never unloaded: the window's code is the module's until the program ends.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        return std::make_unique<NoWindow>("cannot load the window: " +
                                          escape_for_terminal(dlerror()));
    }
    auto make = reinterpret_cast<WindowModuleEntry>(dlsym(module, kWindowModuleEntry));
    if (make == nullptr) {
        return std::make_unique<NoWindow>("cannot load the window: " + quoted_name(path.string()) +
                                          " is not the window module");
    }
    return std::unique_ptr<Display>(make(&files, screenshot_folder.c_str()));
}

}  // namespace bookshop
