#include "saver/scene_state.h"

namespace saver {

SceneState g_scene;

}  // namespace saver
