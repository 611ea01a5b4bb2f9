// quorvelin_webshot PICTURE DIRECTORY: reads a picture the web page exported as bytes
// (host/web/picture_bytes.h), draws it as the window front end does with the console font, and
// saves it as the window's Print Screen would, under the first free quorvelin-NNNN.png in
// DIRECTORY. Prints the PNG's path. Exit 0 on success, 1 on an error (said on stderr), 2 on a
// wrong command line.

#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "host/picture/font.h"
#include "host/picture/png_writer.h"
#include "host/picture/text_renderer.h"
#include "host/web/picture_bytes.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quorvelin_webshot PICTURE DIRECTORY\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    const pc::Picture picture = host::web::PictureFromBytes(bytes);
    const auto font = host::picture::VgaFont::Load(host::picture::VgaFont::DefaultPath());
    const host::picture::VgaTextRenderer renderer(font);
    host::picture::Image image;
    renderer.Render(picture, image);
    std::cout << host::picture::SaveScreenshot(image, argv[2]).string() << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "quorvelin_webshot: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
}
