tovu_area_tests(medley DEPS tovu::medley)
