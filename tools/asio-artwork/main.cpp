// asio-artwork: draws the ASIO latency panel's pictures.
//
//   asio-artwork [--background file.bmp] [--icon file.ico]
//                [--preview file.png [--scale n] [--bare]]
//
// The build runs it for the background (into the folder the programs run
// in) and the icon (for the resource compiler); --preview shows the
// background under the dialog's controls (--bare: without them), for
// judging the design.
#include "tools/asio-artwork/artwork.h"
#include "tools/asio-artwork/image_files.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

int Usage() {
    std::cerr << "usage: asio-artwork [--background file.bmp] [--icon file.ico] "
                 "[--preview file.png [--scale n] [--bare]]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace zk3x::artwork;
    std::filesystem::path background, icon, preview;
    int scale = 1;
    bool bare = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--bare") {
            bare = true;
            continue;
        }
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (arg == "--background") {
            background = value;
        } else if (arg == "--icon") {
            icon = value;
        } else if (arg == "--preview") {
            preview = value;
        } else if (arg == "--scale") {
            try {
                scale = std::stoi(value);
            } catch (const std::exception&) {
                return Usage();
            }
        } else {
            return Usage();
        }
    }
    if (background.empty() && icon.empty() && preview.empty())
        return Usage();

    try {
        bool ok = true;
        auto report = [&](bool written, const std::filesystem::path& path) {
            if (!written) {
                std::cerr << "asio-artwork: can't write " << path.string() << "\n";
                ok = false;
            }
        };
        if (!background.empty())
            report(WriteFileBytes(background, EncodeBmp24(DrawBackground(BackgroundWidth(),
                                                                         BackgroundHeight()))),
                   background);
        if (!icon.empty())
            report(WriteFileBytes(icon, EncodeIcon({DrawIcon(48), DrawIcon(32), DrawIcon(16)})),
                   icon);
        if (!preview.empty())
            report(WritePngFile(preview, DrawPreview(scale, bare)), preview);
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "asio-artwork: " << e.what() << "\n";
        return 1;
    }
}
