# The ThreadSanitizer build runs the suites labelled threads but those
# labelled long_show (tools/test.sh): every suite of the programs whose
# threads meet (the kit's mixing thread, the precomputation, the threads
# that virtual time steps, the boxes' thread, the recorder) but the show's
# timeline. It plays the whole show with the precomputation to its end, at
# many times the cost of the show's other suites, in which the same threads
# meet: Escape and the window's close at any moment stop them wherever they
# are. The release and ASan builds run it.
# (Read by ctest after the discovered tests; a test that a variant does not
# have is passed over.)
set_tests_properties(show_test.Timeline PROPERTIES LABELS long_show)
