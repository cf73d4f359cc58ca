tovu_area_tests(songfile DEPS tovu::songfile)
