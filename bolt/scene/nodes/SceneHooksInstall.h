#pragma once

namespace bolt {

class Scene;
class SceneTransition;

// Installs the tables through which the director, the event dispatcher and the renderer reach
// nodes, scenes, cameras and lights. The first node made calls it; calling it again reinstalls
// them (tests that swapped a table put the real one back this way).
void installSceneGraphHooks();

// Transition scenes live in a higher library; it tells the director which scenes are transitions
// through this query. Null (the default) means no scene is one.
void setTransitionSceneQuery(SceneTransition* (*asTransition)(Scene* scene));

}  // namespace bolt
