// Dialogs that the engine setup dialogs lead to and that are made elsewhere in the
// program: the engine load dialog, the book load and book options dialogs. The program
// installs each; one that is not installed leaves its button without effect.
#pragma once

#include <functional>
#include <string>

#include "engines/book_manager.h"
#include "engines/search_params.h"

class QWidget;

namespace zh {

class ChessEngine;

struct EngineDialogLinks {
  // The engine load dialog without engine object settings; after OK applied to
  // `engine` (none: only loading) with the attach flag. True on OK.
  std::function<bool(QWidget* parent, ChessEngine* engine, bool attach)> loadEngines;
  // The book load dialog; after OK the chosen book goes into the engine object.
  std::function<bool(QWidget* parent, ChessEngine& engine)> loadBook;
  // The book options dialog for the engine object's book (none: the defaults) on a
  // copy of the search settings and the book's options.
  std::function<bool(QWidget* parent, const BookManager* book, SearchParams& params, BookOptions& options)>
      bookOptions;
  // The book file dialog: true with the chosen existing file in `path`.
  std::function<bool(std::string& path)> pickBook;
};

// The links the program installed; empty ones do nothing.
EngineDialogLinks& InstalledEngineDialogLinks();

}  // namespace zh
