#pragma once

namespace bolt {

class Scene;

// Installs the tables through which the director, the event dispatcher and the renderer reach
// nodes, scenes, cameras and lights. The first node made calls it; calling it again reinstalls
// them (tests that swapped a table put the real one back this way).
void installSceneGraphHooks();

// Transition scenes live in a higher library; it tells the director which scenes are transitions,
// and the scene each goes from, through these queries. Null (the default) means no scene is one.
void setTransitionSceneQuery(bool (*isTransitionScene)(const Scene* scene),
                             const Scene* (*outScene)(const Scene* transition));

}  // namespace bolt
