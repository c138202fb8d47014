// Fuzz target: the answer writer over an arbitrary result script, with every
// control state and host answer taken from the input: texts from empty to
// past every limit, check states other than 0 and 1, selection counts and
// positions up to 65535.
//
// Input: the result script, then files in "@@NAME" sections (list files,
// recnum.dat, old answers files, and "@@HOST" for the host's answers). The
// slot's argument line names the script C:\D.RES; the dialog closes with OK.
// Checks: PLUGDIALOG gives 2, and no file stays open.
#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "plugin/entry_points.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<fuzz::InputFile> files = fuzz::split_input(data, size);
  fuzz::Scratch::instance().reset(files, "D.RES");
  fuzz_host::reset(fuzz::find_file(files, fuzz::kHostAnswers), "C:\\D.DLG,C:\\D.RES");
  const int before = fuzz::lowest_free_descriptor();

  LPSLOT slot = fuzz_host::slot();
  char title[VN_TITLE_SIZE];
  FUZZ_CHECK(PLUGTYPE(slot, title) == 1);
  FUZZ_CHECK(PLUGDIALOG(slot, 1) == 2);
  PLUGDESTROY(slot);

  FUZZ_CHECK(fuzz::lowest_free_descriptor() == before);
  return 0;
}
