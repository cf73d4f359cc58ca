tovu_area_tests(seqhelp DEPS tovu::seqhelp)
