# Unity builds of the test programs, the test kit, the benchmarks and the
# fuzzers' seed writer: their files are compiled in batches, each batch one
# translation unit that includes its files in turn, so that the headers they
# share (GoogleTest, the World and the kit's fixtures, which take seconds
# each under the sanitizers) are parsed once per batch instead of once per
# file. The libraries and the programs compile file by file as always.
#
# For builds without the compiler cache (CI's, from a fresh clone), like the
# precompiled headers: with the cache, a change to one file would compile
# its whole batch again. A file that cannot share a translation unit with
# the others of its target (its file-local names clash with theirs) compiles
# alone (QZ_UNITY_ALONE below); a new file that clashes fails the build with
# QZ_UNITY on, a redefinition or an ambiguous call: give its names a
# distinct spelling or list it there.
option(QZ_UNITY "Compile the test programs, the test kit, the benchmarks and the seed writer in batches (default on without ccache)"
  ${qz_pch_default})

# Files per batch: enough that the shared headers are parsed a few times
# per program, few enough that a large program still compiles on several
# processors.
set(QZ_UNITY_BATCH 16)

# The files that compile alone: their file-local names (constants, helpers,
# fixtures, using-directives) clash with those of the files batched with
# them. Paths from the project's root.
set(QZ_UNITY_ALONE
  bench/ai_bench.cpp
  bench/anim_bench.cpp
  bench/asset_bench.cpp
  bench/bike_bench.cpp
  bench/camera_bench.cpp
  bench/effect_runtime_bench.cpp
  bench/fx_bench.cpp
  bench/game_bench.cpp
  bench/game_sound_bench.cpp
  bench/grapple_bench.cpp
  bench/level_map_bench.cpp
  bench/melee_bench.cpp
  bench/objects_bench.cpp
  bench/player_bench.cpp
  bench/plex_bench.cpp
  bench/runtime_snapshot_bench.cpp
  bench/save_bench.cpp
  bench/save_world_bench.cpp
  bench/script_bench.cpp
  bench/shot_bench.cpp
  bench/tick_bench.cpp
  bench/tour_bench.cpp
  bench/world_bench.cpp
  bench/world_scene_bench.cpp
  tests/app/menu/MenuRowsTest.cpp
  tests/app/selftest/ScenarioTest.cpp
  tests/audio/MulTest.cpp
  tests/audio/MusTest.cpp
  tests/audio/SoundPlayerTest.cpp
  tests/collision/RayWalkTest.cpp
  tests/collision/TriangleTest.cpp
  tests/formats/anim/BlendTest.cpp
  tests/formats/anim/PoseTest.cpp
  tests/formats/level/LevelEnvironmentTest.cpp
  tests/formats/level/LevelTest.cpp
  tests/formats/level/UberObjectTest.cpp
  tests/formats/level/UnitCollisionTest.cpp
  tests/game/ai/SampleEnemiesTest.cpp
  tests/game/camera/MarkupPathTest.cpp
  tests/game/feedback/PadshockTest.cpp
  tests/game/scene/EffectsWorldEventsTest.cpp
  tests/game/world/ObjectTransformsTest.cpp
  tests/game/world/bikes/BikeTickTest.cpp
  tests/game/world/combat/GrenadesTest.cpp
  tests/game/world/combat/HeadShotTest.cpp
  tests/game/world/objects/EnemyBodiesTest.cpp
  tests/game/world/objects/ObjectPhysicsTest.cpp
  tests/game/world/player/AirborneTest.cpp
  tests/game/world/player/BeamTest.cpp
  tests/game/world/player/ClimbingTest.cpp
  tests/game/world/player/CrouchSlideTest.cpp
  tests/game/world/player/GroundContactTest.cpp
  tests/game/world/player/LadderTest.cpp
  tests/game/world/player/MovementFrameTest.cpp
  tests/game/world/player/SwimmingTest.cpp
  tests/game/world/pose/InterpolatedPoseTest.cpp
  tests/importer/ImportCliTest.cpp
  tests/importer/PartFilesTest.cpp
  tests/importer/ScanTest.cpp
  tests/importer/StringScanTest.cpp
  tests/input/InputScriptTest.cpp
  tests/input/LiveInputTest.cpp
  tests/launcher/PathsTest.cpp
  tests/launcher/ScanSummaryTest.cpp
  tests/physics/DrivenBodiesTest.cpp
  tests/physics/ImpulsesTest.cpp
  tests/physics/JointedObjectsTest.cpp
  tests/physics/RagdollsTest.cpp
  tests/physics/SceneStateTest.cpp
  tests/physics/SceneStepTest.cpp
  tests/physics/VehiclesTest.cpp
  tests/render/RendererChoiceTest.cpp
  tests/render/gl/GlParticlesTest.cpp
  tests/render/gl/GlScenePassTest.cpp
  tests/render/gl/GlShadowTest.cpp
  tests/render/gl/GlWaterTest.cpp
  tests/render/glsl/AtmosphereGlslTest.cpp
  tests/render/glsl/GlslIncludesTest.cpp
  tests/render/glsl/PostGlslTest.cpp
  tests/render/glsl/ShaderSourcesTest.cpp
  tests/render/shadow/SunGlslTest.cpp
  tests/render/vk/frame/PostPassTest.cpp
  tests/render/vk/resources/AccelTest.cpp
  tests/render/vk/resources/PipelineCacheTest.cpp
  tests/render/vk/resources/PipelinesTest.cpp
  tests/render/water/SplashTest.cpp
  tests/save/StorageTest.cpp
  tests/scene/DrmSceneTest.cpp
  tests/scene/TerrainTest.cpp
  tests/scene/UnitSceneTest.cpp
  tests/script/ObjectStateTest.cpp
  tests/script/SaveStateTest.cpp
  tests/settings/InputLabelsTest.cpp
  tests/support/ai/EnemyObject.cpp
  tests/support/anim/GameObject.cpp
  tests/support/archive/BankList.cpp
  tests/support/fx/FxObject.cpp
  tests/support/fx/FxRecords.cpp
  tests/support/level/Births.cpp
  tests/support/level/UnitCollision.cpp
  tests/support/physics/PhysicsRagdoll.cpp
  tests/support/sample/SampleBedroom.cpp
  tests/support/sample/SampleCourse.cpp
  tests/support/sample/SampleEnemies.cpp
  tests/support/sample/SampleObjects.cpp
  tests/support/sample/SampleProps.cpp
  tests/support/sample/SampleRange.cpp
  tests/support/sample/SampleSinking.cpp
  tests/support/sample/SampleSound.cpp
  tests/support/sample/SampleTrack.cpp
  tests/support/sample/SampleTraversal.cpp
  tests/support/sample/SampleWeather.cpp
  tests/support/scene/Material.cpp
  tests/support/scene/Terrain.cpp
  tests/tools/asset/RasteriserTest.cpp
  tests/tools/asset/ShaderDisTest.cpp
  tests/update/CheckTest.cpp
  tests/update/CrashTest.cpp
  tests/update/EndToEndTest.cpp
  tests/update/InstallRootTest.cpp
  tests/viewer/ViewerProgramTest.cpp
)

# qz_unity(TARGET): TARGET's files compile in batches, but those of
# QZ_UNITY_ALONE (marked once the directory's files are all added). Nothing
# without QZ_UNITY.
function(qz_unity target)
  if(QZ_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QZ_UNITY_BATCH})
    # A deferred call reads its arguments when it runs: the name goes in now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL qz_unity_alone [[${target}]])")
  endif()
endfunction()

function(qz_unity_alone target)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
    if(relative IN_LIST QZ_UNITY_ALONE)
      set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
