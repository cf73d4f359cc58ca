tovu_area_tests(audioan DEPS tovu::audioan)
