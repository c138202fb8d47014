// Entry points and the object's lifecycle: PLUGTYPE's title forms and result,
// forwarding to the slot's object, and the defaults when there is none.
#include "frame_fixture.h"

#include <cstring>

namespace {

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
  EXPECT_EQ(std::memcmp(title, "\0\0", 2), 0);
  delete object;
}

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

TEST_F(FrameTest, ObjectThatCouldNotBeMadeStoresNothing) {
  char title[VN_TITLE_SIZE] = "kept";
  EXPECT_EQ(call([&] { return start_object(nullptr, handle(), title); }), 0);
  EXPECT_EQ(slot->object, nullptr);
  EXPECT_EQ(trace.str(), "");
}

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

// Without an object every event gets Plugin's default answer.
TEST_F(FrameTest, EntryPointsWithoutAnObjectAnswerTheDefaults) {
  std::uint8_t bytes[4] = {2, 0, 0, 0};
  char text[VN_VERIFY_TEXT_SIZE] = "";
  RECT rect{};
  call([&] {
    EXPECT_EQ(PLUGUNIQUE(handle(), "a", text), 0);
    EXPECT_EQ(PLUGPROCESS(handle()), 0);
    EXPECT_EQ(PLUGDIALOG(handle(), 1), 2);
    EXPECT_EQ(PLUGBUTTON(handle(), 1), 1);
    EXPECT_EQ(PLUGDATA(handle(), 1, bytes), 0);
    EXPECT_EQ(PLUGMOUSE(handle(), 1, 2, 3), 1);
    EXPECT_EQ(PLUGDLLSIZE(handle()), 0u);
    EXPECT_EQ(PLUGNEXTDLL(handle(), text, 1, text, 1), 0);
    EXPECT_EQ(PLUGDLLVERIFY(handle(), 0, nullptr, text, text, text, text), 5);
    EXPECT_EQ(PLUGDLLVERIFY(handle(), 1, nullptr, text, text, text, text), 1);
    EXPECT_EQ(PLUGCOMMAND(handle(), bytes, 4), 2);
    EXPECT_EQ(PLUGBROADCAST(handle(), bytes, 4), 1);
    EXPECT_EQ(PLUGRECEIVE(handle(), bytes, 4, 9), 1);
    PLUGACTIVATE(handle(), 1);
    PLUGPAINT(handle(), nullptr, 0, &rect);
    PLUGRESIZE(handle(), 1, 1);
    PLUGDESTROY(handle());
    return 0;
  });
  EXPECT_EQ(WEP(0), 1);
  EXPECT_EQ(LIBMAIN(nullptr, 0, 0, nullptr), 1);
  EXPECT_EQ(LIBMAIN(nullptr, 0, 4096, nullptr), 1);
}

TEST_F(FrameTest, QuestionnaireAnswersTheDefaultsOfTheOtherEvents) {
  char title[VN_TITLE_SIZE];
  char text[VN_VERIFY_TEXT_SIZE] = "";
  std::uint8_t bytes[1] = {9};
  call([&] {
    PLUGTYPE(handle(), title);
    EXPECT_EQ(PLUGBUTTON(handle(), 1), 1);
    EXPECT_EQ(PLUGMOUSE(handle(), 1, 2, 3), 1);
    EXPECT_EQ(PLUGRECEIVE(handle(), bytes, 1, 0), 1);
    EXPECT_EQ(PLUGCOMMAND(handle(), bytes, 1), 2);
    EXPECT_EQ(PLUGDATA(handle(), 0, bytes), 0);
    EXPECT_EQ(PLUGNEXTDLL(handle(), text, 1, text, 1), 0);
    EXPECT_EQ(PLUGDLLSIZE(handle()), 0u);
    EXPECT_EQ(PLUGDLLVERIFY(handle(), 0, nullptr, text, text, text, text), 5);
    EXPECT_EQ(PLUGDLLVERIFY(handle(), 1, nullptr, text, text, text, text), 1);
    EXPECT_EQ(PLUGBROADCAST(handle(), bytes, 1), 1);
    EXPECT_EQ(PLUGDIALOG(handle(), 2), 2);
    PLUGDESTROY(handle());
    return 0;
  });
}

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
