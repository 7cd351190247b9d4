// Drawing the pictures of a results folder with gnuplot. Each stem.gp there
// draws stem.<format> for each of its formats when run by hand; the program
// runs it with the formats it asks for written to pipes (gnuplot -e
// "formats='png pdf'; piped=1"), checks that every picture came whole (its
// format's header and end marker), and only then writes it under its name,
// itself, whole or not at all. A full disk, a gnuplot that fails or one that
// ends early leaves no picture and no temporary, and says which and why.
// gnuplot ends with the run however it ends: its pipes and its input close.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace tess::figures {

// The picture formats gnuplot draws (cairo terminals): "png", "pdf", "svg".
const std::vector<std::string>& PictureFormats();

// Whether bytes are a whole picture of the format: its header at the start
// and its end marker at the end (a PNG's IEND chunk, a PDF's %%EOF, an SVG's
// closing tag).
bool WholePicture(const std::string& format, const std::string& bytes);

// gnuplot processes started before their scripts are written (while the last
// tasks of a run still compute), so that the report does not wait for
// gnuplot to start: each waits until it is told to go on, then draws its
// stem.gp. Those that are not told to go on end without drawing when the
// object goes, or when the program ends in any way.
class PlotsAhead {
 public:
  PlotsAhead(const std::filesystem::path& dir, const std::vector<std::string>& stems,
             const std::vector<std::string>& formats = PictureFormats());
  ~PlotsAhead();
  PlotsAhead(const PlotsAhead&) = delete;
  PlotsAhead& operator=(const PlotsAhead&) = delete;

  struct Process {
    std::string stem;
    int pid = -1;
    int go = -1;              // our end of its standard input (-1: not waiting)
    std::vector<int> output;  // our ends of its pictures' pipes, one per format
  };
  // Takes the process that waits for stem.gp, if one does for these formats,
  // and lets it go on (the script is written); its pid is -1 otherwise.
  Process Go(const std::string& stem, const std::vector<std::string>& formats);

 private:
  std::vector<std::string> formats_;
  std::vector<Process> waiting_;
};

// What became of the pictures.
struct DrawResult {
  bool gnuplotMissing = false;        // gnuplot could not be run: nothing drawn
  std::vector<std::string> written;   // file names, in the order of the stems
  std::vector<std::string> failed;    // "name: reason" for each picture that did not come
  std::vector<std::string> notDrawn;  // file names not drawn after a failure
  bool Whole() const { return !gnuplotMissing && failed.empty() && notDrawn.empty(); }
};

// Draws stem.<format> in dir from stem.gp there for every stem and format,
// up to `atOnce` gnuplot processes at a time. Says what it wrote on `out`
// ("wrote <path>"), in the order of the stems, and why a picture did not
// come on `err`; once one did not, no further one is drawn (as when they are
// drawn one after the other) and those are named too. A stem that `ahead`
// has a gnuplot waiting for is drawn by that one. Temporaries of the
// pictures left by a run that was killed are removed first, and a picture of
// an earlier run under the name of one that does not come is removed.
DrawResult DrawPictures(const std::filesystem::path& dir, const std::vector<std::string>& stems,
                        const std::vector<std::string>& formats, int atOnce, std::ostream& out,
                        std::ostream& err, PlotsAhead* ahead = nullptr);

}  // namespace tess::figures
