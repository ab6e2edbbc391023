# The suite's longest tests, with their seconds on a two-core machine, so that a fresh
# build folder (CI's clean clone) starts them first: ctest runs the tests it has no
# timings for in their listed order, and a long one listed late would run on alone at
# the end of a parallel run. ctest's own timings (Testing/Temporary/CTestCostData.txt)
# take over once a build folder has run the suite. Names that no longer exist are ignored.
# The tracker's accuracy over 720 frames takes two minutes alone in the sanitizer build and
# over five beside seven other tests on two cores: its deadline is for a hung test, not a slow one.
set_tests_properties(TagSequenceAccuracy.TheFollowedOutlineStaysOnTheTag PROPERTIES COST 250 TIMEOUT 1200)
set_tests_properties(Secrets.NoSecretInLogsArgumentsOrTheLocalStore PROPERTIES COST 190)
set_tests_properties(browser.operator_event PROPERTIES COST 130)
set_tests_properties(WindowCourse.WonByMouseAndKeys PROPERTIES COST 120)
set_tests_properties(CameraViewTest.TheGhostIsDrawnOnTheTagOverTheCameraPicture PROPERTIES COST 115)
set_tests_properties(Missions/ByPosition.WonInTheWindow/mugoonghwa PROPERTIES COST 115)
set_tests_properties(Missions/ByPosition.WonInTheWindow/nonsense PROPERTIES COST 95)
set_tests_properties(TagSequenceAccuracy.TheOutlineStaysOnThePrintedTagInAVideo PROPERTIES COST 80)
set_tests_properties(Missions/ByPosition.WonInTheWindow/puzzle PROPERTIES COST 80)
set_tests_properties(Missions/ByPosition.WonInTheWindow/spell PROPERTIES COST 70)
set_tests_properties(Missions/ByPosition.WonInTheWindow/final PROPERTIES COST 70)
set_tests_properties(camera.video.printed PROPERTIES COST 55)
set_tests_properties(browser.operator_page PROPERTIES COST 45)
set_tests_properties(Scripts/ServedRunTest.PassesAndReadsNoCodeIndex/fades PROPERTIES COST 40)
set_tests_properties(CommandLineTest.UsageFaultsExitTwoWithOneLineNamingTheFault PROPERTIES COST 30)
set_tests_properties(AuthorOnServerTest.AnAuthoredCourseLintsCleanAndPlays PROPERTIES COST 30)
