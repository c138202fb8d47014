// Entry points and the object's lifecycle: PLUGTYPE's title forms and result,
// forwarding to the slot's object, and the defaults when there is none.
#include "emulator/core/linked_module.h"
#include "frame_fixture.h"
#include "tests/support/entry_defaults.h"

#include <cstring>

namespace {

// The title is filled with x first, so an empty title proves that PLUGTYPE wrote the zero itself.
TEST_F(FrameTest, TypeCreatesTheQuestionnaire) {
  char title[VN_TITLE_SIZE];
  std::memset(title, 'x', sizeof title);
  EXPECT_EQ(call([&] { return PLUGTYPE(handle(), title); }), 1);
  EXPECT_EQ(slot->caption, "Dantrel");
  EXPECT_EQ(title[0], '\0');
  EXPECT_NE(slot->object, nullptr);
  call([&] {
    PLUGDESTROY(handle());
    return 0;
  });
}

// Only the low part of 0xF003 picks the title form, and the result keeps the upper bits. The nine
// bytes are the seven of MOD.DLL, its closing zero, and the zero of the empty argument string the
// slot was opened with. memcmp is needed because a string compare would stop at the first zero.
TEST_F(FrameTest, TypeThreeWithUpperBitsGivesModuleNameAndArguments) {
  char title[VN_TITLE_SIZE];
  std::memset(title, 'x', sizeof title);
  auto* object = new SpyPlugin(handle(), 0xF003);
  EXPECT_EQ(call([&] { return start_object(object, handle(), title); }), 0xF003);
  EXPECT_EQ(std::memcmp(title, "MOD.DLL\0\0", 9), 0);
  EXPECT_EQ(slot->object, object);
  delete object;
}

// A module name that is null is taken as empty, as a null Title() is.
TEST_F(FrameTest, TypeThreeWithoutAModuleNameGivesAnEmptyName) {
  char title[VN_TITLE_SIZE];
  std::memset(title, 'x', sizeof title);
  auto* object = new SpyPlugin(handle(), 3);
  object->null_name_ = true;
  EXPECT_EQ(call([&] { return start_object(object, handle(), title); }), 3);
  // Both the name and the arguments are empty, so each leaves just its zero over the x fill.
  EXPECT_EQ(std::memcmp(title, "\0\0", 2), 0);
  delete object;
}

// The first paint leaves 1, 2, 3, 4 in painted_, so zeros after the second show that Paint ran
// again with a rectangle of its own.
TEST_F(FrameTest, PaintWithoutARectangleGetsAnEmptyOne) {
  char title[VN_TITLE_SIZE];
  auto* object = new SpyPlugin(handle(), 1);
  call([&] { return start_object(object, handle(), title); });
  RECT given{1, 2, 3, 4};
  call([&] {
    PLUGPAINT(handle(), nullptr, 0, &given);
    return 0;
  });
  EXPECT_EQ(object->painted_.right, 3);
  call([&] {
    PLUGPAINT(handle(), nullptr, 1, nullptr);
    return 0;
  });
  EXPECT_EQ(object->painted_.left, 0);
  EXPECT_EQ(object->painted_.bottom, 0);
  delete object;
}

// The empty trace shows that a null object ends the start before any traced host call.
TEST_F(FrameTest, ObjectThatCouldNotBeMadeStoresNothing) {
  char title[VN_TITLE_SIZE] = "kept";
  EXPECT_EQ(call([&] { return start_object(nullptr, handle(), title); }), 0);
  EXPECT_EQ(slot->object, nullptr);
  EXPECT_EQ(trace.str(), "");
}

// PLUGDATA takes the number before the pointer, CorvexData the pointer before the number. The
// spy's 42 must come back unchanged.
TEST_F(FrameTest, DataReachesCorvexDataWithItsArgumentsSwapped) {
  char title[VN_TITLE_SIZE];
  auto* object = new SpyPlugin(handle(), 1);
  call([&] { return start_object(object, handle(), title); });
  int payload = 0;
  EXPECT_EQ(call([&] { return PLUGDATA(handle(), 5, &payload); }), 42);
  EXPECT_EQ(object->data_, &payload);
  EXPECT_EQ(object->more_, 5);
  delete object;
}

// Without an object every event gets the frame's default answer; with the
// questionnaire's, those it leaves to Plugin (its scripts missing).
TEST_F(FrameTest, EntryPointsAnswerTheDefaults) {
  // The same rows run twice, first with the slot empty, where PLUGDESTROY is called too, then with
  // the object PLUGTYPE creates.
  const ventarw::EntryTable e = ventarw::linked_module().entries;
  call([&] {
    for (const EntryDefault& row : kEntryDefaults) EXPECT_EQ(row.call(e, handle()), row.no_object) << row.id;
    call_void_entries(e, handle());
    PLUGDESTROY(handle());
    return 0;
  });
  slot->argline = "missing.dlg,missing.res";
  call([&] {
    char title[VN_TITLE_SIZE];
    PLUGTYPE(handle(), title);
    for (const EntryDefault& row : kEntryDefaults) EXPECT_EQ(row.call(e, handle()), row.questionnaire) << row.id;
    call_void_entries(e, handle());
    PLUGDESTROY(handle());
    return 0;
  });
}

// The delete runs inside call so that the destructor's host calls are traced. The loop does not
// clear the trace, so the object without a library goes first; after a loaded one, the name could
// already be there.
TEST_F(FrameTest, DestructorFreesTheLanguageLibraryOnlyWhenLoaded) {
  for (bool loaded : {false, true}) {
    auto* object = new SpyPlugin(handle(), 1);
    if (loaded) object->load_language();
    call([&] {
      delete object;
      return 0;
    });
    EXPECT_EQ(trace.str().find("VNFREELANGLIBRARY") != std::string::npos, loaded) << "loaded: " << loaded;
  }
}

}  // namespace
