// The game in a web page: the page's query string for the parameters
// (?nosound&practice, and seed=N for a repeatable game).
#include <string>

#include "backends/web/page_query.h"
#include "backends/web/web_backend.h"
#include "console/program.h"
#include "game/game.h"

int main() {
  const zq::PageParameters parameters = zq::ParseQuery(zq::PageQuery());
  std::string error;
  auto backend = zq::WebBackend::Create(error);
  if (!backend) {
    zq::ShowPageError("Zanquilo cannot start: " + error);
    return 1;
  }
  // The page shows the farewell itself (WebBackend::Finish): nothing on stdout.
  return zq::RunConsoleProgram(
      *backend, parameters.arguments, [](zq::Console& con) { return zq::RunGame(con); }, nullptr,
      parameters.seed);
}
