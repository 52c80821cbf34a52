// PGN test material made by other tools: a corpus of random games that pgn-extract
// turns from coordinate moves into SAN, and pgn-extract's normalised form of a file
// for comparing two files game by game.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zh::test {

// The output of a shell command (stderr as the command line directs it).
std::string RunCommand(const std::string& command);

// pgn-extract's complaints about a PGN file ("" when it takes the file as it is).
std::string PgnExtractErrors(const std::string& pgnExtract, const std::string& file);

// Writes `count` random games in coordinate moves to `coordinatePath`, then makes
// `pgnPath` from them with `pgn-extract -Wsan`. The games have nested variations (also
// at a variation's first move), comments before the game, after moves and before a
// line's first move, one glyph of each class, null moves, promotions, set-up
// positions and odd tags (unknown names, escapes, "?" values, any order); null moves
// only when asked for; variations at a variation's first move can be left out. Main
// lines have 10 to 79 plies, or about `mainPlies` (within 5) when that is given. The
// same seed gives the same files. False when pgn-extract fails.
bool WritePgnCorpus(const std::string& pgnExtract, const std::string& coordinatePath,
                    const std::string& pgnPath, int count, uint32_t seed, bool nullMoves = true,
                    bool firstMoveVariations = true, int mainPlies = 0);

// The tags that our PGN writer writes, without PlyCount, one a line, for `-R`.
bool WriteTagRoster(const std::string& path);

// pgn-extract's output for the file with only the roster's tags, then blanks
// collapsed, adjacent comments merged and each run of glyphs sorted.
std::string NormalisedPgn(const std::string& pgnExtract, const std::string& rosterPath,
                          const std::string& pgnPath);

// The tokens of each game's movetext as pgn-extract writes the file with `options`
// (-Wsan, -Wlalg, ...): moves and parentheses, without move numbers, results, check
// and promotion signs.
std::vector<std::vector<std::string>> PgnExtractMovetexts(const std::string& pgnExtract,
                                                          const std::string& options, const std::string& file);

// A move text of ours as such a token: no blanks, move number, check or promotion
// sign; castling with O.
std::string BareSan(const std::string& text);

// Lays out each of the `games` games of `file` with `layOut` (given the game's moves in
// lower-case coordinates, variations in parentheses; answering its move entries as
// BareSan tokens in reading order) and compares them with pgn-extract's SAN; the first
// five games that differ are reported as failures. A piece move that our text
// qualifies by a pinned rival counts as pgn-extract's.
void CompareMovesWithPgnExtract(const std::string& pgnExtract, const std::string& file, size_t games,
                                const std::function<std::vector<std::string>(const std::string&)>& layOut);

}  // namespace zh::test
