// The page that plays a Flash movie with the Ruffle web player inside a browser view: the
// movie's options as Ruffle's configuration, and the page that loads Ruffle and the movie from
// the view's local addresses and reports back to the player.
//
// The page posts these messages (arrays of texts) to the player:
//   ["ready"]                        the movie is loaded and its first frames are drawn
//   ["error", TEXT]                  Ruffle could not load or play the movie
//   ["fscommand", COMMAND, ARGS]     the movie's fscommand (or getURL "FSCommand:...")
#pragma once

#include <string>

#include "document/project.h"

namespace kvr::media {

// Where the page finds its parts, below the view's local base.
inline constexpr const char* kRufflePagePath = "index.html";
inline constexpr const char* kRuffleFilesPath = "ruffle/";
inline constexpr const char* kRuffleMoviePath = "movie/";

// The options a Flash object gives its movie.
struct RuffleMovieOptions {
    bool play = false;             // play at start
    bool loop = false;             // loop the movie
    bool fullMenu = false;         // the full context menu (else the reduced one)
    bool hideMenu = false;         // no context menu at all
    std::string quality = "HIGH";  // "LOW", "MEDIUM" or "HIGH"
    int background = -1;           // 0xRRGGBB, or -1: the movie's own
    bool startFrame = false;       // go to a start frame
    int frame = 0;
};

// The Flash object's fields as movie options: `transparent1` play, `transparent2` loop,
// `transparent3` full menu, `styleE` no menu, `param3` quality (0 low, 2 medium, else high),
// `styleA` with `colour1` the background, `styleD` with `styleB` the start frame.
RuffleMovieOptions ruffleMovieOptions(const document::ObjectRecord& object);

// Ruffle's configuration for the options, as a JavaScript object literal (JSON). The movie
// never reaches the network nor the page's scripts, shows no splash screen, overlay or
// letterbox, and draws with Ruffle's canvas renderer (no GPU needed).
std::string ruffleConfig(const RuffleMovieOptions& options);

// The whole page for a movie at `movieAddress` (relative to the page).
std::string rufflePage(const RuffleMovieOptions& options, const std::string& movieAddress);

}  // namespace kvr::media
