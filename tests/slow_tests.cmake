# The slowest test suites start first, so that none of them is left running
# alone at the end of a parallel run while the other processor waits. The
# costs are rough seconds in the sanitizer builds, where the order matters
# most; the release build's order is much the same. Once a build folder has
# run its tests, ctest orders them by the times it measured instead.
# (Read by ctest after the discovered tests; a test that a variant does not
# have is passed over.)
set(morvane_slow_tests
  show_test.SwitchAway 420
  show_test.Keys 300
  show_test.Faults 280
  show_test.Timeline 260
  command_line_test.CutShort 150
  pictures_test.Generator 105
  show_test.SleepingMachine 110
  command_line_test.Program 100
  record_test.Recording 90
  shell_test.Run 85
  soundtrack_test.SoundtrackTest 70
  music_test.Music 55
  precalc_test.Tables 20
  precalc_test.PrecalcThread 20
)
while(morvane_slow_tests)
  list(POP_FRONT morvane_slow_tests name cost)
  set_tests_properties(${name} PROPERTIES COST ${cost})
endwhile()
