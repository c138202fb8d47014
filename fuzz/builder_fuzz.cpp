// Fuzz target: the dialog builder over an arbitrary dialog script and list
// files, with host answers from the input for the variable texts.
//
// Input: the dialog script, then files in "@@NAME" sections (list files, and
// "@@HOST" for the host's answers). The slot's argument line names the script
// C:\D.DLG. Checks: PLUGPROCESS gives 0 exactly when the dialog was handed to
// the host, 2 otherwise, and no file stays open.
#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "plugin/entry_points.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<fuzz::InputFile> files = fuzz::split_input(data, size);
  fuzz::Scratch::instance().reset(files, "D.DLG");
  fuzz_host::reset(fuzz::find_file(files, fuzz::kHostAnswers), "C:\\D.DLG,C:\\D.RES");
  const int before = fuzz::lowest_free_descriptor();

  LPSLOT slot = fuzz_host::slot();
  char title[VN_TITLE_SIZE];
  FUZZ_CHECK(PLUGTYPE(slot, title) == 1);
  const std::uint16_t result = PLUGPROCESS(slot);
  FUZZ_CHECK(result == 0 || result == 2);
  FUZZ_CHECK(fuzz_host::calls("VNEXECDIALOG") == (result == 0 ? 1u : 0u));
  PLUGDESTROY(slot);

  FUZZ_CHECK(fuzz::lowest_free_descriptor() == before);
  return 0;
}
