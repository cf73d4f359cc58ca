tovu_area_tests(arrange DEPS tovu::arrange)
