// Draws every file of the skin table into a folder, each at four times its size of use (the
// colour grid, which the skin uses at its pixel size, at its size). Run by the build.
//
//   skin_generator <folder>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "kelm/gl/ui/velg/skin_table.h"
#include "tools/skin_generator/skin_looks.h"

int main(int argc, char** argv) {
    using namespace kelm;
    if (argc != 2) {
        std::fprintf(stderr, "usage: skin_generator <folder>\n");
        return 1;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::set<std::string_view> drawn;
    for (const velg::skin_table_row& row : velg::skin_table()) {
        if (!drawn.insert(row.file_name).second) continue;
        const skin_generator::skin_look look = skin_generator::look_for(row.file_name, row.state);
        skin_generator::canvas picture(look.use_width, look.use_height, velg::skin_scale_divisor(row, 4));
        look.draw(picture);
        const std::string path = (folder / std::string(row.file_name)).string();
        if (!picture.write_png(path)) {
            std::fprintf(stderr, "skin_generator: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
