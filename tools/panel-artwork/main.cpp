// panel-artwork: draws the control panel's pictures.
//
//   panel-artwork [--skinz DIR] [--resources DIR] [--icons DIR] [--preview DIR]
//
// --skinz: the skin pictures the panel loads from its working folder
// (background.bmp, backgroundsce.bmp, noppi.bmp, noppiLo.bmp); --resources:
// the pictures its resources compile in (zk32cp.ico, sync-on.bmp,
// sync-off.bmp, about.bmp); --icons: the desktop's icon theme folder, with
// both panels' icons at 16, 32 and 48 pixels (hicolor/NxN/apps/*.png);
// --preview: every picture as a .png, enlarged where small, for judging the
// design.
#include "tools/asio-artwork/image_files.h"
#include "tools/panel-artwork/panel_artwork.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace zk3x::artwork;
namespace fs = std::filesystem;

// The order matters: the icon vectors in main are filled in this order and read back by the same
// index. DrawPanelIcon throws for a size outside 16 to 256, and the previews divide 96 by each
// size, so a new size should divide 96 evenly.
constexpr int kIconSizes[] = {48, 32, 16};

// Returns 2, so that a wrong command line can be told from a failed run, which exits with 1.
int Usage() {
    std::cerr << "usage: panel-artwork [--skinz DIR] [--resources DIR] [--icons DIR] "
                 "[--preview DIR]\n";
    return 2;
}

// Repeats pixels without smoothing, so each source pixel stays visible as a square block. The
// integer division does it: at scale 8, columns 0 to 7 read source column 0 and column 8 reads
// column 1. Pixels are appended row by row, the order in which Image stores them.
Image Enlarged(const Image& image, int scale) {
    Image out{image.width * scale, image.height * scale, {}};
    out.pixels.reserve(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels.push_back(image.At(x / scale, y / scale));
    return out;
}

// Carries on after a failed write, so one run reports each file that couldn't be written. Once ok
// turns false nothing sets it back, and main turns it into the exit code.
class Writer {
public:
    bool ok = true;

    void Bmp(const fs::path& dir, const std::string& name, const Image& image) {
        // The folder has to exist before the file is opened; if it can't be made, the && skips the
        // write and the file is reported as failed.
        Report(MakeDir(dir) && WriteFileBytes(dir / name, EncodeBmp24(image)), dir / name);
    }
    void Icon(const fs::path& dir, const std::string& name, const std::vector<Image>& pictures) {
        Report(MakeDir(dir) && WriteFileBytes(dir / name, EncodeIcon(pictures)), dir / name);
    }
    void Png(const fs::path& dir, const std::string& name, const Image& image) {
        Report(MakeDir(dir) && WritePngFile(dir / name, image), dir / name);
    }

private:
    static bool MakeDir(const fs::path& dir) {
        std::error_code error;
        // The return value is no use here, since it is also false when the folder already exists;
        // only the error code tells a failure.
        fs::create_directories(dir, error);
        return !error;
    }
    void Report(bool written, const fs::path& path) {
        if (!written) {
            std::cerr << "panel-artwork: can't write " << path.string() << "\n";
            ok = false;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    fs::path skinz, resources, icons, preview;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option needs a value, so a lone last argument is refused whatever it says. The
        // value is taken unchecked: "--skinz --icons" names a folder called "--icons". A repeated
        // option keeps its last value.
        if (i + 1 >= argc)
            return Usage();
        const fs::path value = argv[++i];
        if (arg == "--skinz")
            skinz = value;
        else if (arg == "--resources")
            resources = value;
        else if (arg == "--icons")
            icons = value;
        else if (arg == "--preview")
            preview = value;
        else
            return Usage();
    }
    // An empty path stands for an option that wasn't given, so passing "" as a folder skips that
    // group of pictures.
    if (skinz.empty() && resources.empty() && icons.empty() && preview.empty())
        return Usage();

    try {
        using namespace zk3x::artwork::panel;
        // All pictures are drawn before the first write, whichever groups were asked for, so an
        // exception while drawing leaves the folders untouched.
        const Image sheet = DrawSheetBackground(kSheetWidth, kSheetHeight);
        const Image scenes = DrawScenesBackground(ScenesWidth(), ScenesHeight());
        const Image knob = DrawKnob(true), knobOff = DrawKnob(false);
        const Image synced = DrawSyncLamp(true), notSynced = DrawSyncLamp(false);
        const Image badge = DrawAboutBadge();
        std::vector<Image> panelIcons, asioIcons;
        for (int size : kIconSizes) {
            panelIcons.push_back(DrawPanelIcon(size));
            asioIcons.push_back(DrawIcon(size));
        }

        Writer out;
        if (!skinz.empty()) {
            out.Bmp(skinz, "background.bmp", sheet);
            out.Bmp(skinz, "backgroundsce.bmp", scenes);
            out.Bmp(skinz, "noppi.bmp", knob);
            out.Bmp(skinz, "noppiLo.bmp", knobOff);
        }
        if (!resources.empty()) {
            out.Icon(resources, "zk32cp.ico", panelIcons);
            out.Bmp(resources, "sync-on.bmp", synced);
            out.Bmp(resources, "sync-off.bmp", notSynced);
            out.Bmp(resources, "about.bmp", badge);
        }
        if (!icons.empty()) {
            for (std::size_t i = 0; i < std::size(kIconSizes); ++i) {
                const std::string size = std::to_string(kIconSizes[i]);
                // For size 48 this gives hicolor/48x48/apps under the icons folder.
                const fs::path dir = icons / "hicolor" / (size + "x" + size) / "apps";
                out.Png(dir, "zk32cp.png", panelIcons[i]);
                out.Png(dir, "zk3x-asio.png", asioIcons[i]);
            }
        }
        if (!preview.empty()) {
            out.Png(preview, "background.png", sheet);
            out.Png(preview, "backgroundsce.png", scenes);
            out.Png(preview, "knobs.png", Enlarged(knob, 8));
            out.Png(preview, "knobs-disabled.png", Enlarged(knobOff, 8));
            out.Png(preview, "sync-on.png", Enlarged(synced, 12));
            out.Png(preview, "sync-off.png", Enlarged(notSynced, 12));
            out.Png(preview, "about.png", Enlarged(badge, 6));
            for (std::size_t i = 0; i < std::size(kIconSizes); ++i) {
                // Gives 2, 3 and 6 for 48, 32 and 16, so the panel's icon previews all come out 96
                // pixels wide and can be compared side by side.
                const int scale = 96 / kIconSizes[i];
                const std::string size = std::to_string(kIconSizes[i]);
                out.Png(preview, "zk32cp-" + size + ".png", Enlarged(panelIcons[i], scale));
                out.Png(preview, "zk3x-asio-" + size + ".png", Enlarged(asioIcons[i], scale));
            }
        }
        return out.ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "panel-artwork: " << e.what() << "\n";
        return 1;
    }
}
