// `horror tags make|print`: the image tags placed at the mission points.
#pragma once

namespace CLI {
class App;
}

namespace horror {

void addTagsCommand(CLI::App& app);

}  // namespace horror
