#pragma once
// Folders and files of this clone and of its build that the tests use. Their values
// are read at run time from a table generated into the build tree (test_paths.cpp,
// written by tests/CMakeLists.txt), so that the test sources and their compile
// commands are the same in every clone, and a compiler cache whose base folder is the
// clone (scripts/test) serves a fresh clone from what another clone compiled.
// This header comes before every test source.

#include <string>

namespace zh::test_paths {

enum Path : int {
  kSourceDir,
  kDataDir,
  kOutputDir,
  kEcoTable,
  kOpeningsDir,
  kOpeningsBook,
  kSoundsDir,
  kPictureTable,
  kZelkoHome2Module,
  kStubModule,
  kBrokenModule,
  kPeltaModule,
  kPeltaLibrary,
  kPeltaFolders,
  kEngineFolder,
  kBridgeFolder,
  kMakeZbk,
  kBoardSoundGenerator,
  kRandomFolder,
  kParamFolder,
  kTableFolder,
  kMakeTree,
  kPathCount
};

// The path's text; valid for the life of the program.
const char* Get(Path path);

}  // namespace zh::test_paths

#define ZH_TEST_PATH(name) (::zh::test_paths::Get(::zh::test_paths::name))
#define ZH_SOURCE_DIR ZH_TEST_PATH(kSourceDir)
#define ZH_DATA_DIR ZH_TEST_PATH(kDataDir)
#define ZH_OUTPUT_DIR ZH_TEST_PATH(kOutputDir)
#define ZH_ECO_TABLE ZH_TEST_PATH(kEcoTable)
#define ZH_OPENINGS_DIR ZH_TEST_PATH(kOpeningsDir)
#define ZH_OPENINGS_BOOK ZH_TEST_PATH(kOpeningsBook)
#define ZH_SOUNDS_DIR ZH_TEST_PATH(kSoundsDir)
#define ZH_PICTURE_TABLE ZH_TEST_PATH(kPictureTable)
#define ZH_ZELKOHOME2_MODULE ZH_TEST_PATH(kZelkoHome2Module)
#define ZH_STUB_MODULE ZH_TEST_PATH(kStubModule)
#define ZH_BROKEN_MODULE ZH_TEST_PATH(kBrokenModule)
#define ZH_PELTA_MODULE ZH_TEST_PATH(kPeltaModule)
#define ZH_PELTA_LIBRARY ZH_TEST_PATH(kPeltaLibrary)
#define ZH_PELTA_FOLDERS ZH_TEST_PATH(kPeltaFolders)
#define ZH_ENGINE_FOLDER ZH_TEST_PATH(kEngineFolder)
#define ZH_BRIDGE_FOLDER ZH_TEST_PATH(kBridgeFolder)
#define ZH_MAKE_ZBK ZH_TEST_PATH(kMakeZbk)
#define ZH_MAKE_TREE ZH_TEST_PATH(kMakeTree)
#define ZH_BOARD_SOUND_GENERATOR ZH_TEST_PATH(kBoardSoundGenerator)
#define ZH_RANDOM_FOLDER ZH_TEST_PATH(kRandomFolder)
#define ZH_PARAM_FOLDER ZH_TEST_PATH(kParamFolder)
#define ZH_TABLE_FOLDER ZH_TEST_PATH(kTableFolder)
