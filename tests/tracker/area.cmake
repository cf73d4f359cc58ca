tovu_area_tests(tracker DEPS tovu::tracker tovu::songfile)
