// The game in a web page: the page's query string for the parameters
// (?nosound&practice, and seed=N for a repeatable game).
#include <string>

#include "backends/web/page_query.h"
#include "backends/web/web_backend.h"
#include "console/console.h"
#include "game/game.h"

int main() {
  const zq::PageParameters parameters = zq::ParseQuery(zq::PageQuery());
  std::string error;
  auto backend = zq::WebBackend::Create(error);
  if (!backend) {
    zq::ShowPageError("Zanquilo cannot start: " + error);
    return 1;
  }
  // The native programs' frame (RunConsoleProgram) ends a break with an
  // exception; the page, built without them, ends it in the back end, which
  // needs the console's screen. The farewell is the page's (Finish): nothing
  // on stdout.
  zq::ConsoleOptions options;
  options.arguments = parameters.arguments;
  options.seed = parameters.seed;
  zq::Console con(*backend, options);
  backend->EndsWith(con);
  const int code = zq::RunGame(con);
  backend->Finish(con.Screen(), code);
  return code;
}
