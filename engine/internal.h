// The fence around the engine's internal headers: each of them includes this file first, so that
// a source outside the engine that reaches for one stops the build. The engine's own sources and
// its tests are built with VELD_ENGINE_INTERNALS (targets veld_engine and veld_engine_internals);
// everyone else includes engine/engine.h. No include guard: the check runs at every inclusion.
#if !defined(VELD_ENGINE_INTERNALS)
#error "an internal header of the table engine: include engine/engine.h instead"
#endif
